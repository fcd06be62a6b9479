/*
 * Tests the language helpers. It covers escaping of values in language files, translation of
 * dialogs, nested frames and persistent objects from a UTF-16 file, and saving of the texts in use
 * when the translator is writable. It also covers behaviour with no file at all. The fixture
 * writes the language file into a temporary folder, and each test points the global Translator()
 * at it or at a copy. TearDown puts the translator back to no file and read-only, so each test
 * starts from that state. TLangTestDialog and TLangTestText override Translate and Create to
 * record what values they held around translation.
 */
#include "QVLangUtils.h"

#include "BaseDialogFrm.h"
#include "BaseFram.h"
#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

// Lets gtest print QString values in failure messages as quoted UTF-8.
void PrintTo(const QString& AText, std::ostream* AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}

// A frame nested in the dialog. Its label has a key both under its own section and under the
// dialog's section, so the tests show which one is used.
class TLangTestFrame : public TBaseFrame {
    Q_OBJECT

public:
    explicit TLangTestFrame(QObject* AOwner) : TBaseFrame(AOwner)
    {
        lblFrame = new QLabel(QStringLiteral("框架"), this);
        lblFrame->setObjectName("lblFrame");
    }

    QLabel* lblFrame;
};

// A dialog whose widgets each exercise one translation rule. The texts set here stay when no file
// is loaded. Declaring ResHello as a property lets it take the plain ResHello key of the class's
// section.
class TLangTestDialog : public TBaseDialogForm {
    Q_OBJECT
    Q_PROPERTY(QString ResHello MEMBER ResHello)

public:
    explicit TLangTestDialog(QObject* AOwner = nullptr) : TBaseDialogForm(AOwner)
    {
        setWindowTitle(QStringLiteral("原标题"));
        lblNote = NewLabel("lblNote", QStringLiteral("注释"));
        lblEqual = NewLabel("lblEqual", QStringLiteral("等号"));
        // Only blanks, so its saved key must show every blank escaped.
        lblBlank = NewLabel("lblBlank", QStringLiteral("   "));
        // Header columns are translated from keys of the form lvFiles.ColumsN.Caption, spelled as
        // in the language file.
        lvFiles = new QTreeWidget(pnlBkClient);
        lvFiles->setObjectName("lvFiles");
        lvFiles->setHeaderLabels({"Name", "Size"});
        // A separator keeps its own text even though the file has a key for it; the same holds for
        // the "-" action below.
        acSeparator = NewAction("acSeparator", QStringLiteral("分隔"));
        acSeparator->setSeparator(true);
        acDash = NewAction("acDash", QStringLiteral("-"));
        acLinked = NewAction("acLinked", QStringLiteral("链接原文"));
        // The button shows acLinked's text, so only the action is translated and the button
        // follows it.
        tbLinked = new QToolButton(pnlBkClient);
        tbLinked->setObjectName("tbLinked");
        tbLinked->setDefaultAction(acLinked);
        frmInner = QVCreate<TLangTestFrame>(pnlBkClient);
    }

    QString ResHello;
    QString HelloInCreate; // as Create saw it right after the inherited Create
    QLabel* lblNote;
    QLabel* lblEqual;
    QLabel* lblBlank;
    QTreeWidget* lvFiles;
    QAction* acSeparator;
    QAction* acDash;
    QAction* acLinked;
    QToolButton* tbLinked;
    TLangTestFrame* frmInner;

protected:
    // Sets the built-in default before the base Translate, so a value read from the file replaces
    // it, and with no file this value stays.
    void Translate() override
    {
        ResHello = QStringLiteral("你好吗");
        TBaseDialogForm::Translate();
    }
    // Captures ResHello right after the base Create, showing that translation has already run by
    // then.
    void Create() override
    {
        TBaseDialogForm::Create();
        HelloInCreate = ResHello;
    }

private:
    QLabel* NewLabel(const char* AName, const QString& AText)
    {
        auto* Label = new QLabel(AText, pnlBkClient);
        Label->setObjectName(AName);
        return Label;
    }
    QAction* NewAction(const char* AName, const QString& AText)
    {
        auto* Action = new QAction(AText, this);
        Action->setObjectName(AName);
        return Action;
    }
};

// A persistent gadget with a QString, a QByteArray and an int property; the tests expect only the
// QString one to take the file's value.
class TLangTestText : public TQVLangPersistent {
    Q_GADGET
    QV_PERSISTENT(TLangTestText)
    Q_PROPERTY(QString Message MEMBER Message)
    Q_PROPERTY(QByteArray Code MEMBER Code)
    Q_PROPERTY(int Count MEMBER Count)

public:
    QString Message;
    QByteArray Code;
    int Count = 0;
    QString MessageBeforeTranslate = QStringLiteral("<not translated>");

    // Saves what Message held on entry, then sets defaults before the base call so file values can
    // replace them. The test finds an empty value saved, so Message had not been set before
    // Translate ran.
    void Translate() override
    {
        MessageBeforeTranslate = Message;
        Message = QStringLiteral("默认消息");
        Code = "code";
        TQVLangPersistent::Translate();
    }
};

namespace {

struct TEscapeCase {
    const char* Name;
    QString Plain;
    QString Encoded;
};

TEST(QVLangUtilsTest, EscapesTable)
{
    // Each pair must round-trip. Blanks at the ends, CR, LF and '=' become {#n} with the decimal
    // character code, and every blank is escaped when all are at an end, while inner blanks stay
    // as they are.
    const TEscapeCase Cases[] = {
        {"plain", "Save", "Save"},
        {"blank at each end", " Save ", "{#32}Save{#32}"},
        {"line break", "Line1\r\nLine2", "Line1{#13}{#10}Line2"},
        {"equals sign", "a=b", "a{#61}b"},
        {"only blanks", "   ", "{#32}{#32}{#32}"},
        {"two blanks before", "  x", "{#32}{#32}x"},
        {"empty", "", ""},
    };
    for (const TEscapeCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(EncodeLangValue(Case.Plain), Case.Encoded);
        EXPECT_EQ(DecodeLangValue(Case.Encoded), Case.Plain);
    }
}

TEST(QVLangUtilsTest, EncodingDropsControlCharactersAtTheEnds)
{
    // Tabs at the ends are dropped, even when they sit inside outer blanks, while a line break at
    // the start is kept and escaped.
    EXPECT_EQ(EncodeLangValue("\tSave\t"), "Save");
    EXPECT_EQ(EncodeLangValue(" \tSave\t "), "{#32}Save{#32}");
    EXPECT_EQ(EncodeLangValue("\nSave"), "{#10}Save");
}

TEST(QVLangUtilsTest, BareEscapesAreText)
{
    // Only the braced form is decoded; a bare #n stays as literal text.
    EXPECT_EQ(DecodeLangValue("#10 and #13, #61, #32"), "#10 and #13, #61, #32");
    EXPECT_EQ(DecodeLangValue("{#10}#10"), "\n#10");
}

// Little-endian UTF-16 with a byte-order mark, the same form SavedLines expects of a saved file.
QByteArray Utf16File(const QString& AText)
{
    QStringEncoder Encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return Encoder(AText);
}

// [AAA] precedes [Language] so the saved copy can show how sections are reordered. The dialog's
// keys for acSeparator, acDash, tbLinked and lblFrame, and lvFiles.objectName, are there to show
// that they are not applied.
const QString LanguageFile = QStringLiteral("[AAA]\r\n"
                                            "Early=1\r\n"
                                            "[Language]\r\n"
                                            "Name=简体中文\r\n"
                                            "ShortName=CHS\r\n"
                                            "RightToLeft=1\r\n"
                                            "[Common]\r\n"
                                            "Greeting=您好\r\n"
                                            "[TLangTestDialog]\r\n"
                                            "windowTitle=测试窗口\r\n"
                                            "ResHello=你好\r\n"
                                            "btnOk.text=好\r\n"
                                            "btnCancel.text={#32}Save{#32}\r\n"
                                            "lblNote.text=Line1{#13}{#10}Line2\r\n"
                                            "lblEqual.text=a{#61}b\r\n"
                                            "lvFiles.Colums0.Caption=名称\r\n"
                                            "lvFiles.Colums1.Caption=大小\r\n"
                                            "acSeparator.text=X\r\n"
                                            "acDash.text=Y\r\n"
                                            "tbLinked.text=Z\r\n"
                                            "acLinked.text=链接\r\n"
                                            "lblFrame.text=不是这个\r\n"
                                            "lvFiles.objectName=改名\r\n"
                                            "[TLangTestFrame]\r\n"
                                            "lblFrame.text=框架译文\r\n"
                                            "[TLangTestText]\r\n"
                                            "Message=消息\r\n"
                                            "Count=5\r\n");

// Each test gets a fresh temporary folder holding lang/zh.lng with the text above.
class QVLangUtilsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication("offscreen");
        ASSERT_TRUE(FDir.isValid());
        FFileName = FDir.filePath("lang/zh.lng");
        ASSERT_TRUE(QDir().mkpath(FDir.filePath("lang")));
        QFile File(FFileName);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Utf16File(LanguageFile));
    }
    void TearDown() override
    {
        // Resets the shared translator so a file name or writable mode does not carry into the
        // next test.
        Translator()->SetFileName(QString());
        Translator()->SetReadOnly(true);
    }

    QTemporaryDir FDir;
    QString FFileName;
};

// Shared by the first test and by the reread of a saved copy, so both must give the same texts.
// btnApply has no key in the file and keeps the text the base dialog gives it.
void ExpectTranslated(const TLangTestDialog& ADialog)
{
    EXPECT_EQ(ADialog.windowTitle(), "测试窗口");
    EXPECT_EQ(ADialog.ResHello, "你好");
    EXPECT_EQ(ADialog.btnOk->text(), "好");
    EXPECT_EQ(ADialog.btnCancel->text(), " Save ");
    EXPECT_EQ(ADialog.btnApply->text(), "应用");
    EXPECT_EQ(ADialog.lblNote->text(), "Line1\r\nLine2");
    EXPECT_EQ(ADialog.lblEqual->text(), "a=b");
    EXPECT_EQ(ADialog.lblBlank->text(), "   ");
    EXPECT_EQ(ADialog.lvFiles->headerItem()->text(0), "名称");
    EXPECT_EQ(ADialog.lvFiles->headerItem()->text(1), "大小");
    EXPECT_EQ(ADialog.lvFiles->objectName(), "lvFiles");
    // A separator, a "-" item and a control linked to an action keep their texts; the action is translated.
    EXPECT_EQ(ADialog.acSeparator->text(), "分隔");
    EXPECT_EQ(ADialog.acDash->text(), "-");
    EXPECT_EQ(ADialog.acLinked->text(), "链接");
    EXPECT_EQ(ADialog.tbLinked->text(), "链接");
    // A nested frame is translated from its own section only.
    EXPECT_EQ(ADialog.frmInner->lblFrame->text(), "框架译文");
}

// Setting the file name is enough for the [Language] values to be reported, before any form is
// built.
TEST_F(QVLangUtilsFileTest, TranslatesAFormFromAUtf16File)
{
    Translator()->SetFileName(FFileName);
    EXPECT_EQ(Translator()->GetLanguageName(), "简体中文");
    EXPECT_EQ(Translator()->GetLanguageShortName(), "CHS");
    EXPECT_TRUE(Translator()->GetRightToLeft());

    std::unique_ptr<TLangTestDialog> Dialog(QVCreate<TLangTestDialog>());
    ExpectTranslated(*Dialog);
    EXPECT_EQ(Dialog->HelloInCreate, "你好");

    QString Text = QStringLiteral("默认");
    // Looks the key up in [Common] and replaces the text only when it is found; "Missing" leaves
    // the previous result untouched.
    Translator()->Translate("Greeting", Text);
    EXPECT_EQ(Text, "您好");
    Translator()->Translate("Missing", Text);
    EXPECT_EQ(Text, "您好");
}

TEST_F(QVLangUtilsFileTest, TranslatesAPersistentObjectOnceConstructed)
{
    Translator()->SetFileName(FFileName);
    // The object is translated as part of QVCreate, so the file's Message is in place as soon as
    // it returns.
    std::unique_ptr<TLangTestText> Text(QVCreate<TLangTestText>());
    EXPECT_EQ(Text->MessageBeforeTranslate, "");
    EXPECT_EQ(Text->Message, "消息");
    EXPECT_EQ(Text->Code, "code");
    EXPECT_EQ(Text->Count, 0); // only texts are translated
}

// Returns the saved file as CRLF-split lines, or one marker line when the UTF-16LE mark is
// missing, so a wrong encoding fails with a readable message. A final line break leaves an empty
// last item.
QStringList SavedLines(const QString& AFileName)
{
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    const QByteArray Bytes = File.readAll();
    if (!Bytes.startsWith("\xFF\xFE"))
        return {"<no UTF-16LE byte-order mark>"};
    return TQVMemIniFile::DecodeText(Bytes).split(QStringLiteral("\r\n"));
}

TEST_F(QVLangUtilsFileTest, WritableTranslatorSavesTheTextsInUseAndReadsThemBack)
{
    // Works on a copy so the fixture's file stays as first written.
    const QString Copy = FDir.filePath("out/copy.lng");
    ASSERT_TRUE(QDir().mkpath(FDir.filePath("out")));
    ASSERT_TRUE(QFile::copy(FFileName, Copy));
    Translator()->SetFileName(Copy);
    Translator()->SetReadOnly(false);
    {
        std::unique_ptr<TLangTestDialog> Dialog(QVCreate<TLangTestDialog>());
    }

    const QStringList Lines = SavedLines(Copy);
    ASSERT_GE(Lines.size(), 8);
    // [Language] comes first with its keys sorted by name, then [Common]; each section ends with
    // an empty line.
    EXPECT_EQ(Lines.mid(0, 5),
              (QStringList{"[Language]", "Name=简体中文", "RightToLeft=1", "ShortName=CHS", ""}));
    EXPECT_EQ(Lines.mid(5, 3), (QStringList{"[Common]", "Greeting=您好", ""}));
    const qsizetype Aaa = Lines.indexOf("[AAA]");
    const qsizetype Dialog = Lines.indexOf("[TLangTestDialog]");
    const qsizetype Frame = Lines.indexOf("[TLangTestFrame]");
    // [AAA] is moved after [Common] but stays before the class sections.
    EXPECT_TRUE(Aaa > 5 && Dialog > Aaa && Frame > Dialog) << Aaa << " " << Dialog << " " << Frame;
    for (const char* Line :
         {"btnCancel.text={#32}Save{#32}", "lblBlank.text={#32}{#32}{#32}",
          "lblNote.text=Line1{#13}{#10}Line2", "lvFiles.Colums1.Caption=大小", "ResHello=你好"})
        EXPECT_TRUE(Lines.contains(QString::fromUtf8(Line))) << Line;
    // Collecting rewrote the class's section: keys of passed-over components are gone.
    for (const char* Line : {"acDash.text=Y", "tbLinked.text=Z", "lblFrame.text=不是这个"})
        EXPECT_FALSE(Lines.contains(QString::fromUtf8(Line))) << Line;
    // Within the dialog's section the saved keys are not in the file's order: btnCancel now
    // precedes btnOk.
    const qsizetype BtnOk = Lines.indexOf("btnOk.text=好");
    const qsizetype BtnCancel = Lines.indexOf("btnCancel.text={#32}Save{#32}");
    EXPECT_TRUE(Dialog < BtnCancel && BtnCancel < BtnOk);

    // The saved file translates a new form as the file it was copied from did.
    Translator()->SetReadOnly(true);
    Translator()->SetFileName(Copy);
    std::unique_ptr<TLangTestDialog> Again(QVCreate<TLangTestDialog>());
    ExpectTranslated(*Again);
}

// With no file, the translator reports its defaults and forms keep the texts set in their
// constructors and Translate overrides. Even a writable translator writes nothing. The working
// folder is switched to an empty one to see that no file appears there.
TEST_F(QVLangUtilsFileTest, ConfiguredTranslatorLeavesDefaultsAndWritesNothing)
{
    QTemporaryDir Work;
    ASSERT_TRUE(Work.isValid());
    const QString OldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Work.path()));
    EXPECT_EQ(Translator()->GetFileName(), "");
    EXPECT_TRUE(Translator()->GetReadOnly());
    EXPECT_EQ(Translator()->GetLanguageName(), "English");
    {
        std::unique_ptr<TLangTestDialog> Dialog(QVCreate<TLangTestDialog>());
        EXPECT_EQ(Dialog->windowTitle(), "原标题");
        EXPECT_EQ(Dialog->ResHello, "你好吗");
        EXPECT_EQ(Dialog->HelloInCreate, "你好吗");
        // No file is loaded, so this is the base dialog's own text for the button.
        EXPECT_EQ(Dialog->btnOk->text(), "确定");
        EXPECT_EQ(Dialog->lvFiles->headerItem()->text(0), "Name");
        // Writable but without a file: still nothing is written.
        Translator()->SetReadOnly(false);
        std::unique_ptr<TLangTestDialog> Second(QVCreate<TLangTestDialog>());
        EXPECT_EQ(Second->btnCancel->text(), "取消");
    }
    // The old folder is restored before the check so the temporary one is not in use when
    // inspected.
    QDir::setCurrent(OldCurrent);
    EXPECT_TRUE(QDir(Work.path()).isEmpty());
}

TEST_F(QVLangUtilsFileTest, FailedSaveKeepsTheOldFile)
{
    // A folder where the file should be: the save fails, is not raised, and changes nothing.
    const QString Blocked = FDir.filePath("blocked.lng");
    ASSERT_TRUE(QDir().mkpath(Blocked));
    Translator()->SetFileName(Blocked);
    Translator()->SetReadOnly(false);
    QString Text = QStringLiteral("值");
    // The missing key is added with the current text to [Common] of the in-memory image, which the
    // check below reads, although writing the file fails.
    Translator()->Translate("Key", Text);
    EXPECT_TRUE(QFileInfo(Blocked).isDir());
    EXPECT_EQ(Translator()->Image().ReadString("Common", "Key", ""), "值");
}

} // namespace

#include "QVLangUtilsTest.moc"
