#include "SettingsFrm.h"

#include "QVVclUtils.h"
#include "VeloraInfos.h"
#include "Velorafn.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The opacity bytes that the slider spans; its own range is the same.
const int MinAlpha = 30;
const int MaxAlpha = 255;

QLabel* NewLabel(QWidget* AParent, const QString& ACaption, int ALeft, int ATop)
{
    auto* Label = new QLabel(ACaption, AParent);
    Label->move(ALeft, ATop);
    Label->adjustSize();
    return Label;
}

QGroupBox* NewGroup(QWidget* AParent, const char* AName, const QString& ACaption)
{
    auto* Group = new QGroupBox(ACaption, AParent);
    Group->setObjectName(QLatin1String(AName));
    Group->setGeometry(12, 12, 416, 137);
    return Group;
}

int Round(double AValue)
{
    return int(std::nearbyint(AValue));
}

} // namespace

TSettingsForm::TSettingsForm(QObject* AOwner) : TBaseDialogForm(AOwner)
{
    setWindowTitle(QStringLiteral("设置"));
    resize(456, 475);
    pcSettings = new QTabWidget(pnlBkClient);
    pcSettings->setObjectName(QStringLiteral("pcSettings"));
    // The panel's own border already keeps the page control 8 pixels from the edges.
    auto* Layout = new QVBoxLayout(pnlBkClient);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(pcSettings);
    BuildGeneralPage();
    BuildRecordPage();
    BuildMousePage();

    // The buttons close the dialog; they set no modal result.
    disconnect(btnOk, &QPushButton::clicked, this, nullptr);
    disconnect(btnCancel, &QPushButton::clicked, this, nullptr);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        close();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(trbGeneralAlpha, &QSlider::valueChanged, this, &TSettingsForm::trbGeneralAlphaChange);
    connect(edtRecordSavePath, &QLineEdit::textChanged, this, &TSettingsForm::edtRecordSavePathChange);
    connect(btnRecordSavePath, &QPushButton::clicked, this, &TSettingsForm::btnRecordSavePathClick);
    connect(cbxMouseHookMode, &QComboBox::currentIndexChanged, this, &TSettingsForm::cbxMouseHookModeChange);
    connect(cbxMouseHookDelay, &QComboBox::editTextChanged, this, &TSettingsForm::cbxMouseHookDelayChange);
    // A typed delay out of range shows the delay that is kept once the user leaves the field.
    connect(cbxMouseHookDelay->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        cbxMouseHookDelay->setEditText(QString::number(WorkSettings->GetMouseSettings()->GetDelay()));
    });
}

TSettingsForm::~TSettingsForm()
{
    // The delay field finishes its editing when it loses the focus, as the window's children go: after
    // this form is gone.
    cbxMouseHookDelay->lineEdit()->disconnect(this);
}

void TSettingsForm::BuildGeneralPage()
{
    tsGeneral = new QWidget;
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    pcSettings->addTab(tsGeneral, QStringLiteral("常规"));
    gbxAlphaValue = NewGroup(tsGeneral, "gbxAlphaValue", QStringLiteral("工具面板透明度"));
    trbGeneralAlpha = new QSlider(Qt::Horizontal, gbxAlphaValue);
    trbGeneralAlpha->setObjectName(QStringLiteral("trbGeneralAlpha"));
    trbGeneralAlpha->setGeometry(16, 48, 377, 25);
    trbGeneralAlpha->setRange(MinAlpha, MaxAlpha);
    trbGeneralAlpha->setTickPosition(QSlider::NoTicks);
    NewLabel(gbxAlphaValue, QStringLiteral("不透明"), 24, 80);
    QLabel* Transparent = NewLabel(gbxAlphaValue, QStringLiteral("全透明"), 0, 80);
    // Right-aligned under the slider's right end.
    Transparent->move(352 + 33 - Transparent->width(), 80);
}

void TSettingsForm::BuildRecordPage()
{
    tsRecord = new QWidget;
    tsRecord->setObjectName(QStringLiteral("tsRecord"));
    pcSettings->addTab(tsRecord, QStringLiteral("录制"));
    QGroupBox* Group = NewGroup(tsRecord, "gbxRecordSavePath", QStringLiteral("保存位置"));
    edtRecordSavePath = new QLineEdit(Group);
    edtRecordSavePath->setObjectName(QStringLiteral("edtRecordSavePath"));
    edtRecordSavePath->setGeometry(16, 56, 353, 21);
    lblRecordSavePath = NewLabel(Group, QStringLiteral("将录制文件保存到："), 16, 0);
    lblRecordSavePath->move(16, 56 - lblRecordSavePath->height() - 3);
    lblRecordSavePath->setBuddy(edtRecordSavePath);
    btnRecordSavePath = new QPushButton(QStringLiteral("..."), Group);
    btnRecordSavePath->setObjectName(QStringLiteral("btnRecordSavePath"));
    btnRecordSavePath->setGeometry(373, 56, 33, 25);
}

void TSettingsForm::BuildMousePage()
{
    tsMouse = new QWidget;
    tsMouse->setObjectName(QStringLiteral("tsMouse"));
    pcSettings->addTab(tsMouse, QStringLiteral("鼠标"));
    QGroupBox* Group = NewGroup(tsMouse, "gbxMouseLeft", QStringLiteral("鼠标左键"));
    NewLabel(Group, QStringLiteral("当长按鼠标左键执行以下操作："), 16, 28);
    cbxMouseHookMode = new QComboBox(Group);
    cbxMouseHookMode->setObjectName(QStringLiteral("cbxMouseHookMode"));
    cbxMouseHookMode->setGeometry(16, 48, 233, 21);
    // In the order of the mode's values.
    cbxMouseHookMode->addItems({QStringLiteral("系统默认"), QStringLiteral("模拟左键双击"),
                                QStringLiteral("模拟左键三连击"), QStringLiteral("模拟右键单击")});
    NewLabel(Group, QStringLiteral("长按时长："), 16, 84);
    cbxMouseHookDelay = new QComboBox(Group);
    cbxMouseHookDelay->setObjectName(QStringLiteral("cbxMouseHookDelay"));
    cbxMouseHookDelay->setEditable(true);
    cbxMouseHookDelay->setInsertPolicy(QComboBox::NoInsert);
    // Typed digits stay as typed: completed from the list, "50" would turn into "500" under the user's hand.
    cbxMouseHookDelay->setCompleter(nullptr);
    cbxMouseHookDelay->setGeometry(16, 100, 145, 21);
    for (int Delay = 300; Delay <= 1000; Delay += 100)
        cbxMouseHookDelay->addItem(QString::number(Delay));
    // The list offers the usual delays; the label gives the whole range a typed delay is kept within.
    NewLabel(Group,
             QStringLiteral("毫秒（%1–%2）").arg(TMouseSettings::MinDelay).arg(TMouseSettings::MaxDelay),
             167, 104);
}

void TSettingsForm::Create()
{
    TBaseDialogForm::Create();
    WorkSettings = std::make_unique<TSettingsInfo>();
    pcSettings->setCurrentIndex(0);
    // Centred on the edit, the halves of an odd difference rounding towards zero.
    btnRecordSavePath->move(btnRecordSavePath->x(),
                            edtRecordSavePath->y() +
                                (edtRecordSavePath->height() - btnRecordSavePath->height()) / 2);
}

void TSettingsForm::Translate()
{
    ResToolPanelAlphaFmt = QStringLiteral("工具面板透明度 (%d%%)");
    TBaseDialogForm::Translate();
}

TSettingsForm* TSettingsForm::Execute(QObject* AOwner, TApplyEvent AOnApply)
{
    auto* Form = TQVVclfn::FindForm<TSettingsForm>();
    if (!Form) {
        Form = QVCreate<TSettingsForm>(AOwner);
        Form->OnApply = std::move(AOnApply);
        Form->WorkSettings->Assign(AppInfo().GetSettingsInfo());
        Form->LoadControls();
    }
    TVelorafn::BringToFront(Form);
    return Form;
}

void TSettingsForm::DoApply()
{
    if (OnApply)
        OnApply(this, WorkSettings.get());
}

void TSettingsForm::LoadControls()
{
    trbGeneralAlpha->setValue(AlphaToPosition(WorkSettings->GetGeneralSettings()->GetToolBarAlphaValue()));
    UpdateAlphaCaption();
    edtRecordSavePath->setText(WorkSettings->GetRecordSettings()->GetSavePath());
    cbxMouseHookMode->setCurrentIndex(WorkSettings->GetMouseSettings()->GetMode());
    cbxMouseHookDelay->setEditText(QString::number(WorkSettings->GetMouseSettings()->GetDelay()));
}

int TSettingsForm::AlphaToPosition(int AAlpha) const
{
    const double Min = trbGeneralAlpha->minimum(), Max = trbGeneralAlpha->maximum();
    return Round(Max - (Max - Min) * (double(AAlpha - MinAlpha) / (MaxAlpha - MinAlpha)));
}

int TSettingsForm::PositionToAlpha() const
{
    const double Min = trbGeneralAlpha->minimum(), Max = trbGeneralAlpha->maximum();
    return Round((Max - trbGeneralAlpha->value()) / (Max - Min) * (MaxAlpha - MinAlpha) + MinAlpha);
}

int TSettingsForm::TransparencyPercent() const
{
    const double Min = trbGeneralAlpha->minimum(), Max = trbGeneralAlpha->maximum();
    return Round((trbGeneralAlpha->value() - Min) / (Max - Min) * 100);
}

void TSettingsForm::UpdateAlphaCaption()
{
    // The format's one number; a translated text cannot make it read more arguments.
    QString Caption = ResToolPanelAlphaFmt;
    Caption.replace(QStringLiteral("%d"), QString::number(TransparencyPercent()));
    Caption.replace(QStringLiteral("%%"), QStringLiteral("%"));
    gbxAlphaValue->setTitle(Caption);
}

void TSettingsForm::trbGeneralAlphaChange()
{
    WorkSettings->GetGeneralSettings()->SetToolBarAlphaValue(uchar(PositionToAlpha()));
    DoApply();
    UpdateAlphaCaption();
}

void TSettingsForm::edtRecordSavePathChange()
{
    WorkSettings->GetRecordSettings()->SetSavePath(TVelorafn::Trim(edtRecordSavePath->text()));
}

void TSettingsForm::cbxMouseHookModeChange()
{
    WorkSettings->GetMouseSettings()->SetMode(
        TMouseSettings::TSwitchMouseModeEnum(cbxMouseHookMode->currentIndex()));
}

void TSettingsForm::cbxMouseHookDelayChange()
{
    // A text that is not a whole number leaves the last valid delay; the settings keep it within range.
    bool Ok = false;
    const int Delay = TVelorafn::Trim(cbxMouseHookDelay->currentText()).toInt(&Ok);
    if (Ok)
        WorkSettings->GetMouseSettings()->SetDelay(Delay);
}

void TSettingsForm::btnRecordSavePathClick()
{
    QString Path = TVelorafn::Trim(edtRecordSavePath->text());
    if (TQVVclfn::SelectDirectory(this, lblRecordSavePath->text(), Path))
        edtRecordSavePath->setText(Path);
}

void TSettingsForm::DoClose(TCloseAction& AAction)
{
    TBaseDialogForm::DoClose(AAction);
    TSettingsInfo* Stored = AppInfo().GetSettingsInfo();
    if (Confirmed) {
        Stored->Assign(WorkSettings.get());
        AppInfo().Save();
    } else {
        WorkSettings->Assign(Stored);
    }
    // The owner hears the final values: a previewed opacity is taken back on Cancel.
    DoApply();
    AAction = caFree;
}
