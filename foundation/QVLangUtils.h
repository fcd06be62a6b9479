#pragma once

#include "QVMemIniFile.h"
#include "QVXmlPersistent.h"

#include <QString>

class QObject;

// The escapes of keys and values in language files: CR, LF, '=' and the blanks at either end of a text
// become "{#13}", "{#10}", "{#61}" and "{#32}"; other control characters at either end are dropped.
QString EncodeLangValue(const QString& AText);
// Only the braced forms are decoded, so a translation may contain "#10" as text.
QString DecodeLangValue(const QString& AText);

// Replaces the texts of windows and translatable objects from a language file: a UTF-16 INI file with the
// sections "Language", "Common" and one per translated class, keyed by property names ("windowTitle"),
// component and property names ("btnOk.text") and list-view columns ("lvFiles.Colums0.Caption").
// When not read-only it also writes the texts in use back into the file. Main thread only.
class TQVTranslator {
    Q_GADGET
    Q_PROPERTY(QString FileName READ GetFileName WRITE SetFileName)
    Q_PROPERTY(QString LanguageName READ GetLanguageName)
    Q_PROPERTY(QString LanguageShortName READ GetLanguageShortName)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool RightToLeft READ GetRightToLeft)

public:
    // Loads the file and starts read-only.
    explicit TQVTranslator(const QString& AFileName);
    TQVTranslator(const TQVTranslator&) = delete;
    TQVTranslator& operator=(const TQVTranslator&) = delete;

    QString GetFileName() const { return FFileName; }
    // Rebuilds the image from the file (empty when it is missing) and reads the "Language" section.
    void SetFileName(const QString& AValue);
    QString GetLanguageName() const { return FLanguageName; }
    QString GetLanguageShortName() const { return FLanguageShortName; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue) { FReadOnly = AValue; }
    bool GetRightToLeft() const { return FRightToLeft; }

    // A form or frame and the components it holds, in the section of its class. Nested forms and frames
    // are left to themselves: they translate during their own construction.
    void TranslateComponent(QObject* AComponent);
    // The string properties of a persistent object, in the section of its class.
    void TranslateObject(TXmlBaseObject* AObject);
    // AText keeps the caller's default when the key is missing.
    void Translate(const QString& AKey, QString& AText, const QString& ASection = QStringLiteral("Common"));
    // Writes the image as UTF-16 with a byte-order mark; not while read-only or without a file name.
    // Failures are logged, never raised.
    void Save();

    // The image, for inspection.
    const TQVMemIniFile& Image() const { return FImage; }

private:
    bool ReadValue(const QString& ASection, const QString& AKey, QString& AValue) const;
    void WriteValue(const QString& ASection, const QString& AKey, const QString& AValue);
    void VisitComponent(QObject* AComponent, const QString& ASection, const QString& APrefix, bool ACollect,
                        QList<QObject*>& APath);
    void VisitColumns(QObject* AView, const QString& ASection, bool ACollect);
    bool FileIsReadOnlyOnDisk() const;
    QStringList SaveLines() const;

    QString FFileName;
    QString FLanguageName;
    QString FLanguageShortName;
    bool FReadOnly = true;
    bool FRightToLeft = false;
    TQVMemIniFile FImage;
    bool FSaving = false;
};

// The program's translator. No language file is configured, so it changes no text and writes nothing.
TQVTranslator* Translator();

// A persistent object with translatable texts: made with QVCreate, it translates itself once constructed.
// A descendant's Translate sets its default texts first and then runs the inherited one.
class TQVLangPersistent : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVLangPersistent)

public:
    virtual void AfterConstruction() { Translate(); }
    virtual void Translate();
};
