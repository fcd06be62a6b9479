/*
 * Loads an INI file into memory once and answers lookups from that copy. The constructor reads at
 * most one byte past the size limit, decodes the bytes by any byte-order mark, and hands the text
 * to Parse. Parse keeps sections and entries in file order, duplicates included, and ReadString
 * searches them without regard to case.
 */
#include "QVIniReader.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

namespace {

QStringView Unquoted(QStringView AValue)
{
    // Only a matching pair is dropped: "x" gives x, while "x' and a lone quote stay as they are.
    if (AValue.size() >= 2 && (AValue.front() == u'"' || AValue.front() == u'\'') &&
        AValue.back() == AValue.front())
        return AValue.sliced(1, AValue.size() - 2);
    return AValue;
}

} // namespace

TQVIniReader::TQVIniReader(const QString& AFileName)
{
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly))
        return;
    // Reading one byte over the limit tells an oversized file apart without reading all of it.
    const QByteArray Bytes = File.read(MaxFileSize + 1);
    if (Bytes.size() > MaxFileSize) {
        qWarning("ini: %s is larger than %lld bytes, not read", qUtf8Printable(AFileName), MaxFileSize);
        return;
    }
    QStringDecoder Decoder(QStringConverter::encodingForData(Bytes).value_or(QStringConverter::Utf8));
    Parse(QString(Decoder.decode(Bytes)));
}

void TQVIniReader::Parse(QStringView AText)
{
    TSection* Section = nullptr;
    // Splitting on \n alone also works for CRLF text, because trimming removes the \r.
    for (QStringView Line : AText.tokenize(u'\n')) {
        Line = Line.trimmed();
        if (Line.isEmpty() || Line.front() == u';')
            continue;
        // A header without ] takes the rest of the line as its name, so [Main gives Main.
        if (Line.front() == u'[') {
            const qsizetype Close = Line.indexOf(u']');
            FSections.append(
                {Line.sliced(1, (Close < 0 ? Line.size() : Close) - 1).trimmed().toString(), {}});
            Section = &FSections.back();
            continue;
        }
        const qsizetype Equals = Line.indexOf(u'=');
        // Lines before the first section and lines without = are ignored.
        if (!Section || Equals < 0)
            continue;
        Section->Entries.append({Line.first(Equals).trimmed().toString(),
                                 Unquoted(Line.sliced(Equals + 1).trimmed()).toString()});
    }
}

QString TQVIniReader::ReadString(QStringView ASection, QStringView AKey, const QString& ADefault) const
{
    for (const TSection& Section : FSections) {
        if (Section.Name.compare(ASection, Qt::CaseInsensitive) != 0)
            continue;
        // Only the first section of a name counts, as with the platform's routines.
        for (const TEntry& Entry : Section.Entries) {
            if (Entry.Key.compare(AKey, Qt::CaseInsensitive) == 0)
                return Entry.Value;
        }
        break;
    }
    return ADefault;
}
