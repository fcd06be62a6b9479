#pragma once

#include <QList>
#include <QString>

// A read-only INI file, read the way the platform's profile routines read one: sections and keys
// without regard to case, the first of each wins, values trimmed and otherwise taken as they stand
// (commas, backslashes and '=' included) with one pair of enclosing quotes dropped. Text with a
// byte-order mark is read in its encoding, other text as UTF-8.
class TQVIniReader {
public:
    // Larger files are outside input gone wrong and read as empty.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    // A missing, unreadable or oversized file reads as empty.
    explicit TQVIniReader(const QString& AFileName);

    QString ReadString(QStringView ASection, QStringView AKey, const QString& ADefault = QString()) const;

private:
    struct TEntry {
        QString Key;
        QString Value;
    };
    struct TSection {
        QString Name;
        QList<TEntry> Entries;
    };

    void Parse(QStringView AText);

    QList<TSection> FSections;
};
