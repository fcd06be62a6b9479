#include "SettingsFrm.h"

#include "FileTestSupport.h"
#include "MainFrm.h"
#include "QVVclUtils.h"
#include "TestSupport.h"
#include "VeloraInfos.h"
#include "foundation/ModalTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

TSettingsInfo* Stored()
{
    return AppInfo().GetSettingsInfo();
}

class SettingsFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Stored()->GetGeneralSettings()->SetToolBarAlphaValue(200);
        Stored()->GetRecordSettings()->SetSavePath(QStringLiteral("/srv/records/"));
        Stored()->GetMouseSettings()->SetMode(TMouseSettings::smmeThreeClick);
        Stored()->GetMouseSettings()->SetDelay(600);
        AppInfo().Save();
    }
    void TearDown() override
    {
        EndModalActions();
        if (FDialog)
            delete FDialog.data();
    }

    // The dialog as the ring's menu opens it: the ring hears every applied opacity.
    TSettingsForm* Open()
    {
        FDialog = TSettingsForm::Execute(&FRing, [this](QObject* ASender, const TSettingsInfo* ASettings) {
            EXPECT_TRUE(qobject_cast<TSettingsForm*>(ASender));
            Applied.append(ASettings->GetGeneralSettings()->GetToolBarAlphaValue());
        });
        return FDialog;
    }

    // Closed and freed, as every way of closing frees it.
    bool WaitFreed()
    {
        return WaitFor([this] { return FDialog.isNull(); });
    }

    QObject FRing;
    QPointer<TSettingsForm> FDialog;
    QList<int> Applied;
};

TEST_F(SettingsFrmTest, OpensOnTheFirstPageWithTheStoredValues)
{
    TSettingsForm* Dialog = Open();
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_EQ(Dialog->windowTitle(), "设置");
    EXPECT_EQ(Dialog->size(), QSize(456, 475));
    EXPECT_EQ(Dialog->pcSettings->currentWidget(), Dialog->tsGeneral);
    EXPECT_EQ(Dialog->trbGeneralAlpha->value(), 85);
    EXPECT_EQ(Dialog->edtRecordSavePath->text(), "/srv/records/");
    EXPECT_EQ(Dialog->cbxMouseHookMode->currentText(), "模拟左键三连击");
    EXPECT_EQ(Dialog->cbxMouseHookDelay->currentText(), "600");
    // The browse button sits centred on the edit, 4 pixels taller.
    EXPECT_EQ(Dialog->btnRecordSavePath->y(), Dialog->edtRecordSavePath->y() - 2);
    EXPECT_EQ(Dialog->WorkSettings->GetMouseSettings()->GetDelay(), 600);
}

TEST_F(SettingsFrmTest, SliderPositionsOpacitiesAndTransparencyPercentages)
{
    struct TCase {
        const char* name;
        int Alpha;
        int Position;
        int Transparency;
    };
    // The slider's left end is opaque ("不透明", 0 % transparent); the default 30 opens it at its right end
    // ("全透明", 100 %).
    const TCase Cases[] = {
        {"opaque", 255, 30, 0},      {"default", 30, 255, 100},
        {"middle", 143, 142, 50},    {"just under the middle", 142, 143, 50},
        {"rounds up", 141, 144, 51},
    };
    TSettingsForm* Dialog = Open();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Dialog->WorkSettings->GetGeneralSettings()->SetToolBarAlphaValue(uchar(Case.Alpha));
        Dialog->LoadControls();
        EXPECT_EQ(Dialog->trbGeneralAlpha->value(), Case.Position);
        EXPECT_EQ(Dialog->PositionToAlpha(), Case.Alpha);
        EXPECT_EQ(Dialog->gbxAlphaValue->title(),
                  QStringLiteral("工具面板透明度 (%1%)").arg(Case.Transparency));
    }
    // Every position and its opacity map onto each other.
    for (int Position = 30; Position <= 255; ++Position) {
        Dialog->trbGeneralAlpha->setValue(Position);
        EXPECT_EQ(Dialog->PositionToAlpha(), 285 - Position);
        EXPECT_EQ(Dialog->AlphaToPosition(285 - Position), Position);
    }
}

TEST_F(SettingsFrmTest, TheRingAndItsToolBarsFollowTheSliderAndGetTheStoredOpacityBackOnCancel)
{
    TMainForm* Ring = QVCreate<TMainForm>(nullptr);
    std::unique_ptr<TMainForm> Owner(Ring);
    QList<int> Bars;
    QObject::connect(Ring, &TMainForm::ToolBarAlphaApplied, Ring,
                     [&Bars](quint8 AAlpha) { Bars.append(AAlpha); });
    Ring->MenuAction(mmiSettings)->trigger();
    FDialog = TQVVclfn::FindForm<TSettingsForm>();
    ASSERT_TRUE(FDialog);
    EXPECT_TRUE(Ring->MenuAction(mmiSettings)->isEnabled());
    const QByteArray File = ReadFile(AppInfo().IniFileName());

    FDialog->trbGeneralAlpha->setValue(142);
    EXPECT_EQ(Ring->Opacity(), 143);
    ASSERT_FALSE(Bars.isEmpty());
    EXPECT_EQ(Bars.last(), 143);
    EXPECT_EQ(Stored()->GetGeneralSettings()->GetToolBarAlphaValue(), 200);

    FDialog->btnCancel->click();
    EXPECT_EQ(Ring->Opacity(), 200);
    EXPECT_EQ(Bars.last(), 200);
    EXPECT_TRUE(WaitFreed());
    EXPECT_EQ(ReadFile(AppInfo().IniFileName()), File);
}

TEST_F(SettingsFrmTest, EveryWayOfClosingButOkTakesTheStoredValuesBack)
{
    struct TCase {
        const char* name;
        std::function<void(TSettingsForm*)> Close;
    };
    const TCase Cases[] = {
        {"Cancel", [](TSettingsForm* ADialog) { ADialog->btnCancel->click(); }},
        {"Esc", [](TSettingsForm* ADialog) { PressKey(ADialog, Qt::Key_Escape); }},
        {"close box", [](TSettingsForm* ADialog) { ADialog->close(); }},
    };
    const QByteArray File = ReadFile(AppInfo().IniFileName());
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Applied.clear();
        TSettingsForm* Dialog = Open();
        Dialog->trbGeneralAlpha->setValue(30);
        Dialog->edtRecordSavePath->setText(QStringLiteral("/tmp/other/"));
        Dialog->cbxMouseHookMode->setCurrentIndex(TMouseSettings::smmeRightClick);
        Dialog->cbxMouseHookDelay->setEditText(QStringLiteral("900"));
        Case.Close(Dialog);
        ASSERT_TRUE(WaitFreed());
        EXPECT_EQ(Applied.first(), 200);
        EXPECT_EQ(Applied.last(), 200);
        EXPECT_TRUE(Applied.contains(255));
        EXPECT_EQ(Stored()->GetGeneralSettings()->GetToolBarAlphaValue(), 200);
        EXPECT_EQ(Stored()->GetRecordSettings()->GetSavePath(), "/srv/records/");
        EXPECT_EQ(Stored()->GetMouseSettings()->GetMode(), TMouseSettings::smmeThreeClick);
        EXPECT_EQ(Stored()->GetMouseSettings()->GetDelay(), 600);
        EXPECT_EQ(ReadFile(AppInfo().IniFileName()), File);
    }
}

TEST_F(SettingsFrmTest, OkStoresAndSavesEveryValue)
{
    TSettingsForm* Dialog = Open();
    Dialog->trbGeneralAlpha->setValue(142);
    Dialog->edtRecordSavePath->setText(QStringLiteral("  /tmp/records/ \t"));
    Dialog->cbxMouseHookMode->setCurrentIndex(TMouseSettings::smmeRightClick);
    Dialog->cbxMouseHookDelay->setCurrentIndex(Dialog->cbxMouseHookDelay->findText(QStringLiteral("800")));
    Dialog->btnOk->click();
    ASSERT_TRUE(WaitFreed());
    EXPECT_EQ(Applied.last(), 143);

    const std::unique_ptr<TAppInfo> Saved = TBaseAppInfo::Create<TAppInfo>();
    for (const TSettingsInfo* Settings : {Stored(), Saved->GetSettingsInfo()}) {
        EXPECT_EQ(Settings->GetGeneralSettings()->GetToolBarAlphaValue(), 143);
        EXPECT_EQ(Settings->GetRecordSettings()->GetSavePath(), "/tmp/records/");
        EXPECT_EQ(Settings->GetMouseSettings()->GetMode(), TMouseSettings::smmeRightClick);
        EXPECT_EQ(Settings->GetMouseSettings()->GetDelay(), 800);
    }
}

TEST_F(SettingsFrmTest, DelayTextsThatAreNoWholeNumberKeepTheLastDelay)
{
    struct TCase {
        const char* name;
        const char* Text;
        int Expected;
    };
    // Out of range a delay is kept at the nearest end: below 300 ms every ordinary click would be a long press.
    const TCase Cases[] = {
        {"blanks around", " 700 ", 700},
        {"trailing letter", "7a", 700},
        {"empty", "", 700},
        {"fraction", "650.5", 700},
        {"beyond the list", "2500", 2500},
        {"short as a click", "20", 300},
        {"zero", "0", 300},
        {"negative", "-5", 300},
        {"past the longest", "20000", 10000},
    };
    TSettingsForm* Dialog = Open();
    for (const TCase& Case : Cases) {
        Dialog->cbxMouseHookDelay->setEditText(QString::fromUtf8(Case.Text));
        EXPECT_EQ(Dialog->WorkSettings->GetMouseSettings()->GetDelay(), Case.Expected) << Case.name;
    }
}

TEST_F(SettingsFrmTest, TypedDelayDigitsAreTakenAsTyped)
{
    struct TCase {
        const char* name;
        const char* Typed;
        int Expected;
    };
    // No item of the list completes what the user types; a delay below the range is kept at its end.
    const TCase Cases[] = {
        {"start of an item", "50", 300},
        {"one digit", "8", 300},
        {"an item", "700", 700},
        {"beyond the list", "5000", 5000},
    };
    TSettingsForm* Dialog = Open();
    QLineEdit* Edit = Dialog->cbxMouseHookDelay->lineEdit();
    // Typed as the user types: into the focused field of the shown page.
    Dialog->pcSettings->setCurrentWidget(Dialog->tsMouse);
    QApplication::setActiveWindow(Dialog);
    Edit->setFocus();
    ASSERT_TRUE(Edit->hasFocus());
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Edit->selectAll();
        for (const char Digit : std::string(Case.Typed)) {
            const QString Text(QLatin1Char{Digit});
            QKeyEvent Press(QEvent::KeyPress, Qt::Key_0 + (Digit - '0'), Qt::NoModifier, Text);
            QCoreApplication::sendEvent(Edit, &Press);
            QKeyEvent Release(QEvent::KeyRelease, Qt::Key_0 + (Digit - '0'), Qt::NoModifier, Text);
            QCoreApplication::sendEvent(Edit, &Release);
        }
        EXPECT_EQ(Edit->text(), QLatin1String(Case.Typed));
        EXPECT_EQ(Dialog->WorkSettings->GetMouseSettings()->GetDelay(), Case.Expected);
    }
}

TEST_F(SettingsFrmTest, AnOutOfRangeDelayShowsTheKeptDelayOnceTheFieldIsLeft)
{
    TSettingsForm* Dialog = Open();
    Dialog->cbxMouseHookDelay->setEditText(QStringLiteral("20"));
    emit Dialog->cbxMouseHookDelay->lineEdit()->editingFinished();
    EXPECT_EQ(Dialog->cbxMouseHookDelay->currentText(), "300");
}

// The page control keeps the panel's 8-pixel border, and every group box shows whole inside its page.
TEST_F(SettingsFrmTest, GroupBoxesFitTheirPagesAndThePageControlStandsEightPixelsIn)
{
    TSettingsForm* Dialog = Open();
    const QRect Pages(Dialog->pcSettings->mapTo(Dialog, QPoint(0, 0)), Dialog->pcSettings->size());
    EXPECT_EQ(Pages.left(), 8);
    EXPECT_EQ(Pages.top(), 8);
    EXPECT_EQ(Dialog->pnlBkClient->width() - Pages.right() - 1, 8);
    for (int I = 0; I < Dialog->pcSettings->count(); ++I) {
        QWidget* Page = Dialog->pcSettings->widget(I);
        Dialog->pcSettings->setCurrentIndex(I);
        for (QGroupBox* Group : Page->findChildren<QGroupBox*>()) {
            SCOPED_TRACE(Group->objectName().toStdString());
            EXPECT_TRUE(Page->rect().contains(Group->geometry()));
        }
    }
}

TEST_F(SettingsFrmTest, ASecondOpenBringsTheFirstDialogBackWithItsCallback)
{
    TSettingsForm* First = Open();
    First->hide();
    First->trbGeneralAlpha->setValue(255);
    QList<int> Other;
    TSettingsForm* Second =
        TSettingsForm::Execute(nullptr, [&Other](QObject*, const TSettingsInfo* ASettings) {
            Other.append(ASettings->GetGeneralSettings()->GetToolBarAlphaValue());
        });
    EXPECT_EQ(Second, First);
    EXPECT_TRUE(First->isVisible());
    EXPECT_EQ(First->GetOwner(), &FRing);
    EXPECT_EQ(First->trbGeneralAlpha->value(), 255);
    First->trbGeneralAlpha->setValue(30);
    EXPECT_EQ(Applied.last(), 255);
    EXPECT_TRUE(Other.isEmpty());
}

TEST_F(SettingsFrmTest, TheBrowseButtonPutsTheChosenFolderIntoTheEditAndTheCopy)
{
    QTemporaryDir Folder;
    TSettingsForm* Dialog = Open();
    Dialog->edtRecordSavePath->setText(QStringLiteral(" ") + QDir::tempPath() + QStringLiteral(" "));
    QString Caption, Start;
    WhenModal<QFileDialog>([&](QFileDialog* AChooser) {
        Caption = AChooser->windowTitle();
        Start = AChooser->directory().absolutePath();
        AChooser->setDirectory(Folder.path());
        static_cast<QDialog*>(AChooser)->accept();
    });
    Dialog->btnRecordSavePath->click();
    EXPECT_EQ(Caption, "将录制文件保存到：");
    EXPECT_EQ(Start, QDir::tempPath());
    EXPECT_EQ(Dialog->edtRecordSavePath->text(), Folder.path() + "/");
    EXPECT_EQ(Dialog->WorkSettings->GetRecordSettings()->GetSavePath(), Folder.path() + "/");
}

} // namespace
