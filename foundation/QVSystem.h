#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// UTF-8 <-> UTF-16 as the system converter does it: stop at the first NUL, invalid input becomes U+FFFD.
QByteArray WideToUtf8(QStringView AText);
QString Utf8ToWide(QByteArrayView AText);
