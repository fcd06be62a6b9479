#pragma once

#include <QList>
#include <QString>

// One "-name value" pair of an option string in FFmpeg's command-line syntax.
struct TFFOption {
    // Without the dash and the stream specifier; "vcodec" and "acodec" are given as "c".
    QString Name;
    // 'v' or 'a' when the option names a stream ("-b:v"), otherwise null.
    QChar Stream;
    QString Value;

    // The name as the text wrote it, for error texts.
    QString Key;
};

// Splits an option string into its options: words apart by white space, a word in double quotes may hold
// spaces, and every option takes the next word as its value. False with AError set when the text is not in
// that syntax.
bool ParseFFOptions(const QString& AText, QList<TFFOption>& AOptions, QString& AError);
