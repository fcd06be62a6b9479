#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// An INI file held in memory: sections of key=value lines. Section and key names are compared without
// regard to case. Values are taken as they stand: commas, slashes and backslashes mean nothing here.
//
// Reading rules: lines are trimmed; empty lines and lines starting with ';' are skipped; "[name]" starts a
// section; a line splits at its first '=' into a trimmed key and a trimmed value, a line without '=' is a
// key with an empty value; lines before the first section are ignored. A repeated section continues the
// first one, and the first of repeated keys counts.
class TQVMemIniFile {
public:
    using TKeyValue = std::pair<QString, QString>;

    // Larger files are not language or settings files and read as empty.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    TQVMemIniFile() = default;

    // An empty image when the file is missing, unreadable or too large.
    void LoadFromFile(const QString& AFileName);
    void SetText(QStringView AText);
    // Text of a file: UTF-16 (either order) or UTF-8 by its byte-order mark; without one, UTF-16 when the
    // text starts with a UTF-16 '[', else UTF-8.
    static QString DecodeText(const QByteArray& ABytes);

    bool SectionExists(const QString& ASection) const;
    bool ValueExists(const QString& ASection, const QString& AKey) const;
    QString ReadString(const QString& ASection, const QString& AKey, const QString& ADefault) const;
    void WriteString(const QString& ASection, const QString& AKey, const QString& AValue);
    void DeleteKey(const QString& ASection, const QString& AKey);
    void EraseSection(const QString& ASection);
    void Clear();

    // Section names in the order they first appeared.
    QStringList Sections() const;
    // The key=value pairs of a section in their order; empty for a missing section.
    QList<TKeyValue> SectionValues(const QString& ASection) const;

private:
    struct TSection {
        QString Name;
        QList<TKeyValue> Values;
        QHash<QString, qsizetype> Index; // folded key -> position in Values
    };

    static QString Fold(const QString& AName) { return AName.toCaseFolded(); }
    const TSection* FindSection(const QString& ASection) const;
    TSection& AddSection(const QString& ASection);

    QList<TSection> FSections;
    QHash<QString, qsizetype> FSectionIndex; // folded name -> position in FSections
};
