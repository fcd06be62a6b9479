/*
 * Converts text between UTF-16 and UTF-8, cutting the input at its first NUL in each direction.
 */
#include "QVSystem.h"

#include <cstring>

QByteArray WideToUtf8(QStringView AText)
{
    const qsizetype Nul = AText.indexOf(QChar(0));
    if (Nul >= 0)
        AText = AText.left(Nul);
    if (AText.isEmpty())
        return {};
    return AText.toUtf8();
}

QString Utf8ToWide(QByteArrayView AText)
{
    if (AText.isEmpty())
        return {};
    // Scans the raw bytes, so "ab\0cd" converts as "ab".
    const void* Nul = std::memchr(AText.data(), 0, size_t(AText.size()));
    if (Nul)
        AText = AText.first(static_cast<const char*>(Nul) - AText.data());
    return QString::fromUtf8(AText);
}
