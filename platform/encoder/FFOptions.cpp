/*
 * Parses option strings in FFmpeg's command-line syntax in two stages: SplitWords cuts the text
 * into words, honouring double quotes, and ParseFFOptions walks the words in pairs. It takes each
 * even word as a dash-prefixed key, splits it with SplitKey, and takes the next word as its value.
 * The first error stops parsing with AError set; AOptions is cleared at the start of each call.
 */
#include "FFOptions.h"

#include <QStringList>

namespace {

// Quotes toggle quoting and are dropped from the word, and a quote alone starts a word, so ""
// gives an empty word. Example: a "b c"d gives the words a and b cd.
bool SplitWords(const QString& AText, QStringList& AWords, QString& AError)
{
    QString Word;
    bool InWord = false;
    bool Quoted = false;
    for (const QChar C : AText) {
        if (C == u'"') {
            Quoted = !Quoted;
            InWord = true;
        } else if (C.isSpace() && !Quoted) {
            if (InWord)
                AWords << Word;
            Word.clear();
            InWord = false;
        } else {
            Word += C;
            InWord = true;
        }
    }
    if (Quoted) {
        AError = QStringLiteral("Unterminated quote in the options");
        return false;
    }
    if (InWord)
        AWords << Word;
    return true;
}

// Accepts only name, name:v or name:a. Example: b:v gives Name b and Stream v; b:s and c:a:0 fail;
// vcodec becomes c with Stream v.
bool SplitKey(const QString& AKey, TFFOption& AOption, QString& AError)
{
    const QStringList Parts = AKey.split(u':');
    AOption.Key = AKey;
    AOption.Name = Parts[0];
    if (Parts.size() > 2 || (Parts.size() == 2 && Parts[1] != u"v" && Parts[1] != u"a")) {
        AError = QStringLiteral("Unsupported stream specifier in option '%1'").arg(AKey);
        return false;
    }
    // Parts[1] is "v" or "a" here, so its first letter is the stream.
    if (Parts.size() == 2)
        AOption.Stream = Parts[1][0];
    if (AOption.Name.isEmpty()) {
        AError = QStringLiteral("Option without a name: '-%1'").arg(AKey);
        return false;
    }
    // -vcodec x thus equals -c:v x; -codec keeps any specifier it was given.
    if (AOption.Name == u"vcodec" || AOption.Name == u"acodec") {
        AOption.Stream = AOption.Name[0];
        AOption.Name = QStringLiteral("c");
    } else if (AOption.Name == u"codec") {
        AOption.Name = QStringLiteral("c");
    }
    return true;
}

} // namespace

bool ParseFFOptions(const QString& AText, QList<TFFOption>& AOptions, QString& AError)
{
    AOptions.clear();
    QStringList Words;
    if (!SplitWords(AText, Words, AError))
        return false;
    // Steps by two because each option consumes its value word, so a value that starts with a
    // dash, as in -ss -5, is still taken as a value.
    for (qsizetype I = 0; I < Words.size(); I += 2) {
        const QString& Word = Words[I];
        // Rejects a lone dash, and any word without a dash where a key should be.
        if (!Word.startsWith(u'-') || Word.size() < 2) {
            AError = QStringLiteral("Unexpected argument '%1' where an option was expected").arg(Word);
            return false;
        }
        TFFOption Option;
        if (!SplitKey(Word.mid(1), Option, AError))
            return false;
        if (I + 1 >= Words.size()) {
            AError = QStringLiteral("Missing argument for option '%1'").arg(Option.Key);
            return false;
        }
        Option.Value = Words[I + 1];
        AOptions << Option;
    }
    return true;
}
