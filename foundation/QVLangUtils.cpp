/*
 * Translates the texts of Qt widgets and XML-backed objects from a language file. When the
 * translator may write, it also records their current texts back into that file. A form's section
 * is named after its class, and keys are dotted paths to its own string properties, to objects it
 * points to, and to each named component below it. ReadValue encodes keys and decodes values.
 * Writing erases a section, collects fresh values through WriteValue, and Save rewrites the whole
 * file in a fixed sorted order.
 */
#include "QVLangUtils.h"

#include "AtomicFile.h"

#include "QVPublished.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStringEncoder>
#include <QToolButton>

#include <algorithm>

namespace {

const QString LanguageSection = QStringLiteral("Language");
const QString CommonSection = QStringLiteral("Common");

// Never texts to translate.
const QStringList ExcludedProperties = {
    "Name", "HelpKeyword", "HelpFile", "Category", "Text", "InitialDir", "FileName", "ImeName", "SubLabel",
    "ActiveControl", "ActivePage", "SkinData", "SkinSection", "FocusControl", "PopupMenu",
    // Qt's names for the same kinds of value: the name, the skin, a file name, an editor's contents
    "objectName", "styleSheet", "windowFilePath", "plainText", "html", "markdown"};

// Separators, skin switchers and web views hold no texts of ours.
const QStringList PassedOverClasses = {"TSpTBXSeparatorItem", "TSpTBXSkinSwitcher", "TWebBrowser",
                                       "TEmbeddedWB", "TsSkinProvider"};

bool SameText(const QString& A, const QString& B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

bool LessText(const QString& A, const QString& B)
{
    return A.compare(B, Qt::CaseInsensitive) < 0;
}

QString Join(const QString& APrefix, const QString& AName)
{
    // Join("OkButton", "Hint") gives OkButton.Hint, and an empty prefix gives just Hint.
    return APrefix.isEmpty() ? AName : APrefix + u'.' + AName;
}

bool IsNestedWindow(const QObject* AObject)
{
    // CollectOwned does not descend into these.
    return AObject->inherits("TBaseForm") || AObject->inherits("TBaseFrame");
}

// Qt names the parts it makes inside its own widgets "qt_...".
bool IsQtInternal(const QObject* AObject)
{
    return AObject->objectName().startsWith(QLatin1String("qt_"));
}

// Buttons, labels and actions call their caption "text"; elsewhere "text" is the contents of an editor.
bool IsCaptionText(const QObject* AObject, const QString& AName)
{
    // A QLineEdit's text is therefore excluded, while a QPushButton's text is translated.
    return AName == u"text" &&
           (qobject_cast<const QAbstractButton*>(AObject) || qobject_cast<const QLabel*>(AObject) ||
            qobject_cast<const QAction*>(AObject));
}

bool IsExcludedProperty(const QObject* AObject, const QString& AName)
{
    return !IsCaptionText(AObject, AName) && ExcludedProperties.contains(AName, Qt::CaseInsensitive);
}

// Linked to an action, which carries the text.
bool HasAction(const QObject* AObject)
{
    // A tool button with a default action counts as linked, and so does any object with a non-null
    // QObject-pointer property named Action in any case.
    if (const auto* Button = qobject_cast<const QToolButton*>(AObject); Button && Button->defaultAction())
        return true;
    const QMetaObject* Meta = AObject->metaObject();
    for (int I = 0; I < Meta->propertyCount(); ++I) {
        const QMetaProperty Prop = Meta->property(I);
        if (SameText(QLatin1String(Prop.name()), QStringLiteral("Action")) &&
            (Prop.metaType().flags() & QMetaType::PointerToQObject) && Prop.read(AObject).value<QObject*>())
            return true;
    }
    return false;
}

bool IsPassedOver(const QObject* AObject)
{
    // An unnamed object gets no key of its own, but its named children are still reached through
    // CollectOwned.
    if (!AObject || AObject->objectName().isEmpty() || IsQtInternal(AObject))
        return true;
    // Separator actions carry no text to translate, whether flagged as separators or captioned
    // "-".
    if (const auto* Action = qobject_cast<const QAction*>(AObject);
        Action && (Action->isSeparator() || Action->text() == u"-"))
        return true;
    if (PassedOverClasses.contains(QLatin1String(AObject->metaObject()->className()), Qt::CaseInsensitive))
        return true;
    return HasAction(AObject);
}

// The components a form or frame holds: its descendants in creation order, without nested forms and
// frames. Unnamed containers hold nothing of their own: their children belong to the form.
void CollectOwned(QObject* AParent, QList<QObject*>& AOwned)
{
    // The list is flattened: each descendant is appended right after its parent, so a grandchild
    // is keyed by its own name alone.
    for (QObject* Child : AParent->children()) {
        if (IsNestedWindow(Child))
            continue;
        AOwned.append(Child);
        CollectOwned(Child, AOwned);
    }
}

QList<TQVPropInfo> SortedProperties(const TQVPropTarget& ATarget)
{
    QList<TQVPropInfo> Result = ATarget.Properties();
    // Sorted by name without regard to case, and stable for equal names, so reads and writes visit
    // properties in one fixed order.
    std::stable_sort(Result.begin(), Result.end(),
                     [](const TQVPropInfo& A, const TQVPropInfo& B) { return LessText(A.Name, B.Name); });
    return Result;
}

bool IsTextProperty(const TQVPropInfo& AInfo)
{
    // Only writable string properties qualify, since a translation that is read must be stored
    // back.
    return (AInfo.Kind == pkString || AInfo.Kind == pkWString) && AInfo.Writable;
}

QString ColumnKey(const QObject* AView, int AColumn)
{
    // A header caption is keyed by view name and column index: view Grid, column 0 gives
    // Grid.Colums0.Caption.
    return QString::asprintf("%s.Colums%d.Caption", qUtf8Printable(AView->objectName()), AColumn);
}

} // namespace

// Line breaks and = are escaped so a value stays on one line and cannot split at =. Edge spaces
// are escaped so they are kept. For example, "  a=b " gives {#32}{#32}a{#61}b{#32}, and "   "
// gives {#32}{#32}{#32}.
QString EncodeLangValue(const QString& AText)
{
    QString Text = AText;
    Text.replace(u'\r', QStringLiteral("{#13}")).replace(u'\n', QStringLiteral("{#10}"));
    Text.replace(u'=', QStringLiteral("{#61}"));
    const QString Blank = QStringLiteral("{#32}");
    if (!Text.isEmpty() && std::all_of(Text.cbegin(), Text.cend(), [](QChar C) { return C == u' '; }))
        return Blank.repeated(Text.size());
    qsizetype Lead = 0;
    while (Lead < Text.size() && Text[Lead] == u' ')
        ++Lead;
    qsizetype Trail = 0;
    // Trail stops at Lead, so no space is counted twice.
    while (Trail < Text.size() - Lead && Text[Text.size() - 1 - Trail] == u' ')
        ++Trail;
    QStringView Middle = QStringView(Text).mid(Lead, Text.size() - Lead - Trail);
    // Other characters up to space at the edges of the middle are dropped: " \tx" encodes to
    // {#32}x.
    while (!Middle.isEmpty() && Middle.front() <= u' ')
        Middle = Middle.mid(1);
    while (!Middle.isEmpty() && Middle.back() <= u' ')
        Middle.chop(1);
    return Blank.repeated(Lead) + Middle.toString() + Blank.repeated(Trail);
}

QString DecodeLangValue(const QString& AText)
{
    // Reverses EncodeLangValue's escapes; characters dropped during encoding do not come back.
    QString Text = AText;
    Text.replace(QStringLiteral("{#13}"), QStringLiteral("\r"));
    Text.replace(QStringLiteral("{#10}"), QStringLiteral("\n"));
    Text.replace(QStringLiteral("{#61}"), QStringLiteral("="));
    Text.replace(QStringLiteral("{#32}"), QStringLiteral(" "));
    return Text;
}

TQVTranslator::TQVTranslator(const QString& AFileName)
{
    SetFileName(AFileName);
    // Read-only from the start, so Save and the collecting passes return early.
    FReadOnly = true;
}

void TQVTranslator::SetFileName(const QString& AValue)
{
    FFileName = AValue;
    FImage.LoadFromFile(AValue);
    // These defaults stand whenever the file lacks the key.
    FLanguageName = QStringLiteral("English");
    FLanguageShortName = QStringLiteral("ENG");
    FRightToLeft = false;
    ReadValue(LanguageSection, QStringLiteral("Name"), FLanguageName);
    ReadValue(LanguageSection, QStringLiteral("ShortName"), FLanguageShortName);
    QString RightToLeft;
    bool IsNumber = false;
    if (ReadValue(LanguageSection, QStringLiteral("RightToLeft"), RightToLeft)) {
        // Any non-zero integer turns right-to-left on; text that is not a number leaves it off.
        const int Value = RightToLeft.trimmed().toInt(&IsNumber);
        FRightToLeft = IsNumber && Value != 0;
    }
    // A saved file always carries the section.
    WriteValue(LanguageSection, QStringLiteral("Name"), FLanguageName);
    WriteValue(LanguageSection, QStringLiteral("ShortName"), FLanguageShortName);
    WriteValue(LanguageSection, QStringLiteral("RightToLeft"),
               FRightToLeft ? QStringLiteral("1") : QStringLiteral("0"));
}

void TQVTranslator::TranslateComponent(QObject* AComponent)
{
    if (!AComponent)
        return;
    const QString Section = QLatin1String(AComponent->metaObject()->className());
    QList<QObject*> Path;
    // The first pass applies the file's texts. The second runs only when writing is allowed and
    // rebuilds the section from the current texts, so keys of components that are gone fall away.
    VisitComponent(AComponent, Section, QString(), false, Path);
    // A file that exists but cannot be written is left alone. A missing one counts as writable, so
    // it can be created.
    if (FReadOnly || FileIsReadOnlyOnDisk())
        return;
    FImage.EraseSection(Section);
    VisitComponent(AComponent, Section, QString(), true, Path);
    Save();
}

void TQVTranslator::TranslateObject(TXmlBaseObject* AObject)
{
    if (!AObject)
        return;
    const TQVPropTarget Target = QVXmlTarget(AObject);
    const QString Section = AObject->ClassName();
    const QList<TQVPropInfo> Properties = SortedProperties(Target);
    // Follows the same read-then-rebuild order as TranslateComponent, over the target's writable
    // string properties.
    for (const TQVPropInfo& Info : Properties) {
        QString Value;
        if (IsTextProperty(Info) && ReadValue(Section, Info.Name, Value))
            QVSetPropertyText(Target, Info, Value);
    }
    if (FReadOnly)
        return;
    FImage.EraseSection(Section);
    for (const TQVPropInfo& Info : Properties) {
        if (IsTextProperty(Info))
            WriteValue(Section, Info.Name, QVPropertyText(Target, Info));
    }
    Save();
}

void TQVTranslator::Translate(const QString& AKey, QString& AText, const QString& ASection)
{
    // AText keeps its value when the key is absent, so the caller's text serves as the default.
    // When writable, the value is written back and the file saved at once.
    ReadValue(ASection, AKey, AText);
    if (FReadOnly)
        return;
    WriteValue(ASection, AKey, AText);
    Save();
}

void TQVTranslator::Save()
{
    if (FReadOnly || FFileName.isEmpty() || FSaving)
        return;
    // A nested call made while saving returns at once.
    FSaving = true;
    const QStringList Lines = SaveLines();
    // The file is written as UTF-16LE with a byte-order mark and CRLF line ends.
    QStringEncoder Encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray Bytes = Encoder(Lines.join(QStringLiteral("\r\n")));
    QString Error;
    // A failed write is only logged, and the image in memory keeps its values.
    if (!TAtomicFile::Write(FFileName, Bytes, Error))
        qWarning("Language file not saved: %s", qUtf8Printable(Error));
    FSaving = false;
}

QStringList TQVTranslator::SaveLines() const
{
    // Language comes first, Common second, and the other sections follow in name order without
    // regard to case.
    QStringList Others;
    for (const QString& Name : FImage.Sections()) {
        if (!SameText(Name, LanguageSection) && !SameText(Name, CommonSection))
            Others.append(Name);
    }
    std::stable_sort(Others.begin(), Others.end(), LessText);
    QStringList Lines;
    // Language and Common are emitted even when empty, as a header followed by a blank line.
    for (const QString& Section : QStringList{LanguageSection, CommonSection} + Others) {
        QStringList Values;
        for (const auto& [Key, Value] : FImage.SectionValues(Section))
            Values.append(Key + u'=' + Value);
        // Each section's key=value lines are sorted without regard to case.
        std::stable_sort(Values.begin(), Values.end(), LessText);
        Lines.append(u'[' + Section + u']');
        Lines.append(Values);
        Lines.append(QString());
    }
    Lines.append(QString()); // the last line ends with a line break too
    return Lines;
}

bool TQVTranslator::ReadValue(const QString& ASection, const QString& AKey, QString& AValue) const
{
    const QString Key = EncodeLangValue(AKey);
    // The key is encoded the same way as when it is written, so keys with =, line breaks or edge
    // spaces still match.
    if (!FImage.ValueExists(ASection, Key))
        return false;
    AValue = DecodeLangValue(FImage.ReadString(ASection, Key, QString()));
    return true;
}

void TQVTranslator::WriteValue(const QString& ASection, const QString& AKey, const QString& AValue)
{
    // Empty texts are never stored, so an empty caption leaves no entry.
    if (!AValue.isEmpty())
        FImage.WriteString(ASection, EncodeLangValue(AKey), EncodeLangValue(AValue));
}

void TQVTranslator::VisitComponent(QObject* AComponent, const QString& ASection, const QString& APrefix,
                                   bool ACollect, QList<QObject*>& APath)
{
    // A component that refers back to one being visited would never end.
    if (IsPassedOver(AComponent) || APath.contains(AComponent))
        return;
    APath.append(AComponent);
    // An item view also has its header captions visited, keyed by column.
    if (qobject_cast<QAbstractItemView*>(AComponent))
        VisitColumns(AComponent, ASection, ACollect);
    const TQVPropTarget Target(AComponent);
    for (const TQVPropInfo& Info : SortedProperties(Target)) {
        if (IsExcludedProperty(AComponent, Info.Name))
            continue;
        const QString Key = Join(APrefix, Info.Name);
        if (IsTextProperty(Info)) {
            QString Value;
            if (ACollect)
                WriteValue(ASection, Key, QVPropertyText(Target, Info));
            else if (ReadValue(ASection, Key, Value))
                QVSetPropertyText(Target, Info, Value);
        } else if (Info.Kind == pkObject && Info.PointeeIsQObject) {
            // An object that a property points to is visited with that property's key as prefix:
            // Caption under property Header becomes Header.Caption.
            if (QObject* Value = Target.Read(Info).value<QObject*>())
                VisitComponent(Value, ASection, Key, ACollect, APath);
        }
    }
    // Only the form or frame at the root holds components.
    if (APath.size() == 1) {
        QList<QObject*> Owned;
        CollectOwned(AComponent, Owned);
        // Owned components are visited at depth 2, so none collects its own children again. Each
        // is keyed by its name, so OkButton's Hint becomes OkButton.Hint in the form's section.
        for (QObject* Component : Owned)
            VisitComponent(Component, ASection, Join(APrefix, Component->objectName()), ACollect, APath);
    }
    // Keeps APath balanced, so it is empty again after a full visit and can serve the next pass.
    APath.removeLast();
}

void TQVTranslator::VisitColumns(QObject* AView, const QString& ASection, bool ACollect)
{
    // Only reached for objects that passed the QAbstractItemView check in VisitComponent.
    QAbstractItemModel* Model = static_cast<QAbstractItemView*>(AView)->model();
    if (!Model)
        return;
    for (int Column = 0; Column < Model->columnCount(); ++Column) {
        const QString Key = ColumnKey(AView, Column);
        QString Caption;
        // Collecting writes each column's horizontal header text; reading sets the caption back
        // through the model.
        if (ACollect)
            WriteValue(ASection, Key, Model->headerData(Column, Qt::Horizontal).toString());
        else if (ReadValue(ASection, Key, Caption))
            Model->setHeaderData(Column, Qt::Horizontal, Caption);
    }
}

bool TQVTranslator::FileIsReadOnlyOnDisk() const
{
    const QFileInfo Info(FFileName);
    return Info.exists() && !Info.isWritable();
}

TQVTranslator* Translator()
{
    // Saved when the program ends, as a configured, writable translator would be.
    struct TGlobal {
        TQVTranslator Object{QString()};
        ~TGlobal() { Object.Save(); }
    };
    // Created on first call and destroyed at exit. Its destructor then calls Save, which applies
    // its own read-only and file-name checks.
    static TGlobal Global;
    return &Global.Object;
}

void TQVLangPersistent::Translate()
{
    // Applies the shared translator to this object's own string properties, under its class name.
    if (TQVTranslator* Global = Translator())
        Global->TranslateObject(this);
}
