/*
 * Implements the in-memory INI image: LoadFromFile reads and decodes a file, SetText parses the
 * text into sections, and the read, write and delete calls then work on that image. Each section
 * keeps its pairs in a list, which holds their order, and a hash from the case-folded key to the
 * pair's list position. The image pairs its sections list with a hash in the same way. Every
 * change must keep both hashes pointing at the right positions, so removals rebuild them.
 */
#include "QVMemIniFile.h"

#include <QFile>
#include <QStringDecoder>

void TQVMemIniFile::LoadFromFile(const QString& AFileName)
{
    // Cleared first, so a missing, unreadable or oversized file leaves an empty image rather than
    // the previous contents.
    Clear();
    if (AFileName.isEmpty())
        return;
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly) || File.size() > MaxFileSize)
        return;
    SetText(DecodeText(File.readAll()));
}

QString TQVMemIniFile::DecodeText(const QByteArray& ABytes)
{
    // A byte-order mark decides, else a first '[' in UTF-16 or UTF-32 (a file saved by hand without one);
    // the decoder drops the mark.
    if (const auto Encoding = QStringConverter::encodingForData(ABytes, u'[')) {
        QStringDecoder Decoder(*Encoding);
        return Decoder(ABytes);
    }
    // Anything else, including plain ASCII that starts with '[', is read as UTF-8.
    return QString::fromUtf8(ABytes);
}

void TQVMemIniFile::SetText(QStringView AText)
{
    Clear();
    TSection* Current = nullptr;
    // Splits at LF only. The CR of a CR LF line ending is a blank and goes with trimmed().
    for (QStringView Line : AText.tokenize(u'\n')) {
        Line = Line.trimmed();
        if (Line.isEmpty() || Line.startsWith(u';'))
            continue;
        if (Line.startsWith(u'[') && Line.endsWith(u']')) {
            // "[]" makes a section with an empty name.
            Current = &AddSection(Line.mid(1, Line.size() - 2).toString());
            continue;
        }
        // Lines before any header have no section to go into.
        if (!Current)
            continue;
        const qsizetype Equal = Line.indexOf(u'=');
        // Only the first '=' splits, so "  Name = A=B " gives the key "Name" and the value "A=B".
        const QString Key = (Equal < 0 ? Line : Line.left(Equal)).trimmed().toString();
        const QString Value = Equal < 0 ? QString() : Line.mid(Equal + 1).trimmed().toString();
        const QString Folded = Fold(Key);
        if (Current->Index.contains(Folded))
            continue;
        // The position is taken before the append, so it equals the new pair's index.
        Current->Index.insert(Folded, Current->Values.size());
        Current->Values.append({Key, Value});
    }
}

bool TQVMemIniFile::SectionExists(const QString& ASection) const
{
    return FindSection(ASection) != nullptr;
}

bool TQVMemIniFile::ValueExists(const QString& ASection, const QString& AKey) const
{
    const TSection* Section = FindSection(ASection);
    return Section && Section->Index.contains(Fold(AKey));
}

QString TQVMemIniFile::ReadString(const QString& ASection, const QString& AKey, const QString& ADefault) const
{
    const TSection* Section = FindSection(ASection);
    if (!Section)
        return ADefault;
    const auto It = Section->Index.constFind(Fold(AKey));
    return It == Section->Index.constEnd() ? ADefault : Section->Values[*It].second;
}

void TQVMemIniFile::WriteString(const QString& ASection, const QString& AKey, const QString& AValue)
{
    // Creates the section when it is missing. An existing key keeps its first spelling, and only
    // its value changes.
    TSection& Section = AddSection(ASection);
    const QString Folded = Fold(AKey);
    const auto It = Section.Index.constFind(Folded);
    if (It != Section.Index.constEnd()) {
        Section.Values[*It].second = AValue;
        return;
    }
    Section.Index.insert(Folded, Section.Values.size());
    Section.Values.append({AKey, AValue});
}

void TQVMemIniFile::DeleteKey(const QString& ASection, const QString& AKey)
{
    const auto Found = FSectionIndex.constFind(Fold(ASection));
    if (Found == FSectionIndex.constEnd())
        return;
    TSection& Section = FSections[*Found];
    const auto It = Section.Index.constFind(Fold(AKey));
    if (It == Section.Index.constEnd())
        return;
    // removeAt shifts every later pair down by one, so the stored positions after it go stale. For
    // example, deleting position 1 of three moves the former position 2 to 1, so the whole index
    // is rebuilt from the list.
    Section.Values.removeAt(*It);
    Section.Index.clear();
    for (qsizetype I = 0; I < Section.Values.size(); ++I)
        Section.Index.insert(Fold(Section.Values[I].first), I);
}

void TQVMemIniFile::EraseSection(const QString& ASection)
{
    const auto Found = FSectionIndex.constFind(Fold(ASection));
    if (Found == FSectionIndex.constEnd())
        return;
    // The same rebuild as in DeleteKey, for the section positions.
    FSections.removeAt(*Found);
    FSectionIndex.clear();
    for (qsizetype I = 0; I < FSections.size(); ++I)
        FSectionIndex.insert(Fold(FSections[I].Name), I);
}

void TQVMemIniFile::Clear()
{
    FSections.clear();
    FSectionIndex.clear();
}

QStringList TQVMemIniFile::Sections() const
{
    QStringList Result;
    for (const TSection& Section : FSections)
        Result.append(Section.Name);
    return Result;
}

QList<TQVMemIniFile::TKeyValue> TQVMemIniFile::SectionValues(const QString& ASection) const
{
    const TSection* Section = FindSection(ASection);
    return Section ? Section->Values : QList<TKeyValue>();
}

const TQVMemIniFile::TSection* TQVMemIniFile::FindSection(const QString& ASection) const
{
    const auto It = FSectionIndex.constFind(Fold(ASection));
    // The pointer goes into FSections and can move once that list is changed by an append or
    // removal.
    return It == FSectionIndex.constEnd() ? nullptr : &FSections[*It];
}

TQVMemIniFile::TSection& TQVMemIniFile::AddSection(const QString& ASection)
{
    const QString Folded = Fold(ASection);
    const auto It = FSectionIndex.constFind(Folded);
    if (It != FSectionIndex.constEnd())
        return FSections[*It];
    FSectionIndex.insert(Folded, FSections.size());
    FSections.append({ASection, {}, {}});
    return FSections.last();
}
