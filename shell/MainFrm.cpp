#include "MainFrm.h"

#include "AboutFrm.h"
#include "FFEncoderProxy.h"
#include "LogFrm.h"
#include "QVApplication.h"
#include "QVFilefn.h"
#include "QVFormfn.h"
#include "QVGDIPLayered.h"
#include "QVOneApp.h"
#include "QVWinfn.h"
#include "RegistryStore.h"
#include "RingGeometry.h"
#include "RingWindows.h"
#include "SettingsFrm.h"
#include "SideBarFrm.h"
#include "SubmitQuestionFrm.h"
#include "SubmitUserInfoFrm.h"
#include "VeloraInfos.h"
#include "VeloraService.h"
#include "Velorafn.h"
#include "X11fn.h"

#include <QAction>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace {

constexpr quint32 KindBit(TTargetKind AKind)
{
    return 1u << AKind;
}

// One sector of the ring and what lights it: a kind of target in front (tkNone: nothing is), the
// target's tool (a pen by its colour), or a running recording, which also shows the second picture and
// the recording hint.
struct TRingSector {
    const char* Image;
    const char16_t* Hint;
    void (TMainForm::*Action)();
    quint32 LitByKinds = 0;
    int LitByTool = -1;
    quint32 LitByPenColor = 0;
    const char* RecordingImage = nullptr;
};

// The sectors clockwise from straight below the centre; TMainButtonIndex names them in this order.
constexpr TRingSector RingSectors[] = {
    {"PPT.png", u"PPT", &TMainForm::OpenPPT, KindBit(tkSlideShow) | KindBit(tkPPTWindow)},
    {"Board.png", u"白板", &TMainForm::ShowBoard, KindBit(tkBoard)},
    {"Eraser.png", u"黑板擦", &TMainForm::SelectEraser, 0, rtEraser},
    {"Pen1.png", u"笔1", &TMainForm::SelectPen1, 0, rtBrush, RingPen1Color},
    {"Pen2.png", u"笔2", &TMainForm::SelectPen2, 0, rtBrush, RingPen2Color},
    {"Mouse.png", u"鼠标", &TMainForm::SelectMouse, 0, rtSelect},
    {"RecordStart.png", u"录制桌面", &TMainForm::ToggleRecording, 0, -1, 0, "RecordStop.png"},
    {"VideoCap.png", u"展台", &TMainForm::ShowVideoCap, KindBit(tkVideoCap)},
    {"Desktop.png", u"电脑", &TMainForm::ShowDesktop, KindBit(tkNone)},
};
constexpr int SectorCount = int(std::size(RingSectors));
// CheckedButtons keeps a bit for every sector and the disc.
static_assert(SectorCount + 1 <= 16, "too many sectors for the lit bits");

// The sectors that the code names must still be the rows of their pictures.
constexpr bool NamesAre(std::initializer_list<std::pair<int, std::string_view>> ANames)
{
    for (const auto& [Index, Image] : ANames)
        if (Index >= SectorCount || RingSectors[Index].Image != Image)
            return false;
    return true;
}
static_assert(NamesAre({{mbiPPT, "PPT.png"}, {mbiBoard, "Board.png"}, {mbiEraser, "Eraser.png"},
                        {mbiPen1, "Pen1.png"}, {mbiPen2, "Pen2.png"}, {mbiMouse, "Mouse.png"},
                        {mbiRecord, "RecordStart.png"}, {mbiVideoCap, "VideoCap.png"}, {mbiDesktop, "Desktop.png"}}),
              "TMainButtonIndex no longer follows the sectors' table");
// The centre disc opens the main menu.
const char* const CentreImage = "MainMenu.png";
const char16_t* const CentreHint = u"主菜单";

std::vector<QString> ButtonHints()
{
    std::vector<QString> Result;
    for (const TRingSector& Sector : RingSectors)
        Result.push_back(QString::fromUtf16(Sector.Hint));
    Result.push_back(QString::fromUtf16(CentreHint));
    return Result;
}

bool ShowsRecording(int AIndex)
{
    return AIndex < SectorCount && RingSectors[AIndex].RecordingImage;
}

constexpr int SnapDistance = 10;
// After the start, once the ring is up and its encoder loaded: the PPT sector's dialog is made then.
constexpr int PPTDialogBuildDelay = 3000;

// The support chat: a pattern with one "%s" for the account, both settings of ours in the registry store.
const QString SupportKey = QLatin1String(VeloraSupportKey);
const QString DefaultChatLink = QStringLiteral("https://wpa.qq.com/msgrd?v=3&uin=%s&site=qq&menu=yes");
const QString DefaultChatAccount = QStringLiteral("800000000");

} // namespace

const int mbiMainMenu = SectorCount;
const std::vector<QString> MainButtonHints = ButtonHints();

TMainForm::TMainForm(QObject* AOwner)
    : TBaseNoActivateForm(AOwner), Buttons(size_t(SectorCount + 1)), FActions(size_t(SectorCount))
{
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    tmCheckUI = new QTimer(this);
    tmCheckUI->setInterval(300);
    tmCheckUI->setSingleShot(true);
    connect(tmCheckUI, &QTimer::timeout, this, &TMainForm::tmCheckUITimer);
    tmCheckWnd = new QTimer(this);
    tmCheckWnd->setInterval(300);
    connect(tmCheckWnd, &QTimer::timeout, this, &TMainForm::tmCheckWndTimer);
    tmCheckAndPlayPPT = new QTimer(this);
    tmCheckAndPlayPPT->setInterval(2000);
    connect(tmCheckAndPlayPPT, &QTimer::timeout, this, &TMainForm::tmCheckAndPlayPPTTimer);
    WindowStack = TWindowStack([this](quint32 AWindow) { return !FClosedWindows.contains(AWindow); });
    FTracker = std::make_unique<TRingTracker>(this);
    CreateTargetSlots();
    SetRingParts(ProgramRingParts());
    OpenPPTDialog.DefaultExt = QStringLiteral("*.ppt");
    // Every presentation format the office opens and shows: its own (the flat one too) and the slide-show
    // ones among them.
    OpenPPTDialog.Filter = QStringLiteral(u"演示文稿和放映(*.ppt;*.pptx;*.pps;*.ppsx;*.odp;*.fodp)|"
                                          u"*.ppt;*.pptx;*.pps;*.ppsx;*.odp;*.fodp");
    CreateMenu();
    FWelcomeDialog = [this] { return TSubmitUserInfoForm::Execute(this); };
}

TMainForm::~TMainForm()
{
    if (FFEncoder) {
        FFEncoder->OnProgress = nullptr;
        FFEncoder->OnTerminate = nullptr;
        FFEncoder->OnLog = nullptr;
        FFEncoder->Stop(true);
    }
    TX11MessageHub::Unregister(FWindowId);
}

QString TMainForm::ImagesFolder()
{
    return TQVFilefn::AppPath() + QStringLiteral("Images/Main/");
}

void TMainForm::Translate()
{
    ResNewVersionFound = QStringLiteral(u"检测到有新的版本,你要更新吗?");
    ResSetupNotVerified = QStringLiteral(u"无法验证更新程序的签名，更新未安装。");
    ResNeedInstallPowerPoint = QStringLiteral(u"请先安装 LibreOffice Impress 软件，然后再试。");
    ResHintRecording = QStringLiteral(u"正在录制桌面，点击可以停止录制");
    ResConfirmPlayRecordedFile = QStringLiteral(u"录制成功，您现在就要播放吗？");
    ResRecordSavePathInvalid = QStringLiteral(u"录制保存位置无效，请修改后再试。");
    ResRecordCannotStartFmt = QStringLiteral(u"无法开始录制：%s");
    ResRecordNoPicture = QStringLiteral(u"录制失败：没有录到任何画面。");
    ResCannotOpenRecordedFileFmt = QStringLiteral(u"无法打开文件 %s。");
    ResQuestionResovledFmt = QStringLiteral(u"您所反馈的问题 %s 已经处理，您现在就要升级吗？");
    ResConfirmOpenRecoveredBoard = QStringLiteral(u"上次退出时白板内容尚未保存，已为您保留。现在打开吗？");
    ResCannotOpenChatLinkFmt = QStringLiteral(u"没有程序能打开在线支持的网址 %s。");
    TBaseNoActivateForm::Translate();
}

void TMainForm::Create()
{
    TBaseNoActivateForm::Create();
    LoadButtonImages();
    for (int I = 0; I < SectorCount; ++I)
        SetButtonAction(I, [this, Action = RingSectors[I].Action] { (this->*Action)(); });
    HotIndex = mbiMouse;
    BuildRing();
    Alpha = AppInfo().GetSettingsInfo()->GetGeneralSettings()->GetToolBarAlphaValue();
    // The window exists from here: the first instance's block learns it, and it stays above the others.
    FWindowId = quint32(winId());
    TQVOneApp::SetMainWindow(FWindowId);
    TX11MessageHub::Register(FWindowId, [this](quint32 AMessage, quint32, quint32) {
        if (AMessage == WM_ONEAPP_PARAMS)
            WMSecondInstance();
    });
    TX11fn::SetSkipTaskbar(FWindowId);
    TQVWinfn::SetTopMost(FWindowId, true);
    PlaceInWorkArea();
    // The ring bypasses the window manager: when its monitor goes away nothing else brings it back.
    TQVFormfn::OnMonitorsChanged(this, [] { TQVFormfn::BringOntoMonitors(); });
    PaintButtons();
    tmCheckWnd->start();
    CheckWelcome();
    LoadFFmpegWhenPainted();
    // Made while nobody waits for it, after the start: made on the first click, it held the ring past 100 ms.
    QTimer::singleShot(PPTDialogBuildDelay, this, &TMainForm::BuildPPTDialog);
}

void TMainForm::CreateMenu()
{
    ppMain = new QMenu(this);
    TMySpTBXItemStyle::Apply(ppMain);
    auto Add = [this](const QString& ACaption) {
        auto* Action = new QAction(ACaption, this);
        ppMain->addAction(Action);
        return Action;
    };
    acSubmitQuestion = Add(QStringLiteral(u"在线反馈..."));
    ppMain->addSeparator();
    acQQ = Add(QStringLiteral(u"在线支持(QQ)"));
    ppMain->addSeparator();
    acSideBar = Add(QStringLiteral(u"侧边栏(&S)"));
    acSideBar->setVisible(false);
    ppMain->addSeparator()->setVisible(false);
    acViewLog = Add(QStringLiteral(u"日志(&L)..."));
    ppMain->addSeparator();
    acSettings = Add(QStringLiteral(u"设置(&S)..."));
    ppMain->addSeparator();
    acAbout = Add(QStringLiteral(u"关于我们..."));
    ppMain->addSeparator();
    acExitApp = Add(QStringLiteral(u"退出(&X)"));
    connect(acSubmitQuestion, &QAction::triggered, this, [this] { TSubmitQuestionForm::Execute(this); });
    connect(acAbout, &QAction::triggered, this, [this] { TAboutForm::Execute(this); });
    connect(acViewLog, &QAction::triggered, this, [] { LogForm()->ShowLog(); });
    connect(acQQ, &QAction::triggered, this, &TMainForm::acQQExecute);
    connect(acSideBar, &QAction::triggered, this, &TMainForm::acSideBarExecute);
    connect(acSettings, &QAction::triggered, this, [this] {
        TSettingsForm::Execute(this, [this](QObject*, const TSettingsInfo* ASettings) {
            SettingsApplied(ASettings);
        });
    });
    connect(acExitApp, &QAction::triggered, this, &TMainForm::acExitAppExecute);
}

QAction* TMainForm::MenuAction(TMainMenuItem AItem) const
{
    switch (AItem) {
    case mmiSubmitQuestion:
        return acSubmitQuestion;
    case mmiQQ:
        return acQQ;
    case mmiSideBar:
        return acSideBar;
    case mmiViewLog:
        return acViewLog;
    case mmiSettings:
        return acSettings;
    case mmiAbout:
        return acAbout;
    case mmiExitApp:
        return acExitApp;
    }
    return nullptr;
}

void TMainForm::LoadButtonImages()
{
    const QString Folder = ImagesFolder();
    // A picture that cannot be loaded leaves its image empty; the region still works. Qt reads these PNG
    // files to the same pixels as FreeImage, which the ring thus does not load before it shows.
    auto Load = [](QImage& AImage, const QString& AFileName) {
        if (!QFileInfo::exists(AFileName))
            return;
        QImageReader Reader(AFileName);
        if (!Reader.read(&AImage))
            qWarning("ring picture %s: %s", qUtf8Printable(AFileName), qUtf8Printable(Reader.errorString()));
    };
    for (int I = 0; I < SectorCount; ++I) {
        Load(Buttons[size_t(I)].Icon, Folder + QLatin1String(RingSectors[I].Image));
        if (RingSectors[I].RecordingImage)
            Load(Buttons[size_t(I)].Icon2, Folder + QLatin1String(RingSectors[I].RecordingImage));
    }
    Load(Buttons[size_t(mbiMainMenu)].Icon, Folder + QLatin1String(CentreImage));
    Load(Background, Folder + QStringLiteral("Background.png"));
}

void TMainForm::BuildRing()
{
    FGeometry = TRingGeometry(Background.size(), SectorCount);
    const TRingGeometry& Ring = FGeometry;
    OuterRegion = Ring.Outer();
    for (int I = 0; I < int(Buttons.size()); ++I) {
        TMainButtonObject& Button = Buttons[size_t(I)];
        Button.Path = Ring.Path(I);
        Button.Region = Button.Path;
        Button.IconCenter = Ring.IconCenter(I);
    }
    // The window takes the picture's size now; Create paints it once, when all of its state is known.
    if (!Background.isNull())
        resize(Background.size());
}

quint16 TMainForm::LitSectors(TTargetKind AKind, int ATool, quint32 APenColor, bool ARecording)
{
    quint16 Result = 0;
    for (int I = 0; I < SectorCount; ++I) {
        const TRingSector& Sector = RingSectors[I];
        const bool ByTool = ATool >= 0 && Sector.LitByTool == ATool &&
                            (ATool != rtBrush || Sector.LitByPenColor == APenColor);
        if ((Sector.LitByKinds & KindBit(AKind)) || ByTool || (ARecording && Sector.RecordingImage))
            Result |= quint16(1u << I);
    }
    return Result;
}

quint16 TMainForm::StateSectors()
{
    quint16 Result = 0;
    for (int I = 0; I < SectorCount; ++I) {
        const TRingSector& Sector = RingSectors[I];
        if (Sector.LitByKinds || Sector.LitByTool >= 0 || Sector.RecordingImage)
            Result |= quint16(1u << I);
    }
    return Result;
}

void TMainForm::PaintButtons()
{
    if (Background.isNull())
        return; // without its picture the ring has no size
    QImage Canvas = Background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter Painter(&Canvas);
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Under the lit sectors: a lit sector covers its own dividers.
        FGeometry.PaintDividers(Painter);
        const QColor Hover(0xFF, 0xFF, 0xFF);
        const QColor CheckedSector = QColor::fromRgba(0xFF6686B7);
        const QColor CheckedCentre = QColor::fromRgba(0xFFE5ECF9);
        const QPen Outline(QColor::fromRgba(0xFFBEBEC2), 1);
        for (int I = 0; I < int(Buttons.size()); ++I) {
            QColor Fill;
            if (CheckedButtons & (1u << I))
                Fill = I == mbiMainMenu ? CheckedCentre : CheckedSector;
            else if (I == HotIndex)
                Fill = Hover;
            else
                continue;
            Painter.fillPath(Buttons[size_t(I)].Path, Fill);
            Painter.strokePath(Buttons[size_t(I)].Path, Outline);
        }
        for (int I = 0; I < int(Buttons.size()); ++I) {
            TMainButtonObject& Button = Buttons[size_t(I)];
            const QImage& Image = ShowsRecording(I) && Recording ? Button.Icon2 : Button.Icon;
            if (Image.isNull())
                continue;
            Painter.drawImage(QPoint(Button.IconCenter.x() - Image.width() / 2,
                                     Button.IconCenter.y() - Image.height() / 2),
                              Image);
        }
    }
    UpdateLayeredFromImage(this, Canvas, Alpha);
}

void TMainForm::UpdateHotButton(QPoint APoint)
{
    for (int I = 0; I < int(Buttons.size()); ++I) {
        if (!Buttons[size_t(I)].Region.contains(QPointF(APoint)))
            continue;
        if (I == HotIndex)
            return;
        HotIndex = quint8(I);
        PaintButtons();
        const QString Hint = ShowsRecording(I) && Recording ? ResHintRecording : MainButtonHints[size_t(I)];
        if (toolTip() != Hint) {
            setToolTip(Hint);
            QToolTip::showText(QCursor::pos(), Hint, this);
            emit HintChanged(Hint);
        }
        return;
    }
}

QRect TMainForm::MonitorBounds() const
{
    const QScreen* Screen = QGuiApplication::screenAt(geometry().center());
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->geometry() : QRect();
}

void TMainForm::DragTo(QPoint ACursor)
{
    int NewLeft = DownFormPos.x() + ACursor.x() - DownCursor.x();
    int NewTop = DownFormPos.y() + ACursor.y() - DownCursor.y();
    const QRect Monitor = MonitorBounds();
    // Monitor right and bottom are exclusive here, as the window's own right edge is Left + Width.
    const int MonitorRight = Monitor.x() + Monitor.width();
    const int MonitorBottom = Monitor.y() + Monitor.height();
    if (std::abs(NewLeft - Monitor.x()) <= SnapDistance)
        NewLeft = Monitor.x();
    if (std::abs(NewLeft + width() - MonitorRight) <= SnapDistance)
        NewLeft = MonitorRight - width();
    if (std::abs(NewTop - Monitor.y()) <= SnapDistance)
        NewTop = Monitor.y();
    if (std::abs(NewTop + height() - MonitorBottom) <= SnapDistance)
        NewTop = MonitorBottom - height();
    move(NewLeft, NewTop);
    if (std::abs(ACursor.x() - DownCursor.x()) >= 2 || std::abs(ACursor.y() - DownCursor.y()) >= 2)
        Dragged = true;
}

void TMainForm::ClickButtonAt(QPoint APoint)
{
    for (int I = 0; I < int(Buttons.size()); ++I) {
        if (!Buttons[size_t(I)].Region.contains(QPointF(APoint)))
            continue;
        if (I == mbiMainMenu)
            ShowMainMenu();
        else if (FActions[size_t(I)])
            FActions[size_t(I)]();
        return;
    }
}

void TMainForm::SetButtonAction(int AIndex, std::function<void()> AAction)
{
    if (AIndex >= 0 && AIndex < mbiMainMenu)
        FActions[size_t(AIndex)] = std::move(AAction);
}

void TMainForm::SetRecording(bool AValue)
{
    Recording = AValue;
    PaintButtons();
}

void TMainForm::SetCheckedButtons(quint16 AValue)
{
    CheckedButtons = AValue;
    PaintButtons();
}

void TMainForm::mousePressEvent(QMouseEvent* AEvent)
{
    DownCursor = AEvent->globalPosition().toPoint();
    DownFormPos = pos();
    Pressed = true;
    Dragged = false;
}

void TMainForm::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (Pressed) {
        if (HotIndex == mbiMainMenu)
            DragTo(AEvent->globalPosition().toPoint());
        return;
    }
    TQVWinfn::SetTopMost(FWindowId, true);
    // Like a VCL timer: enabling one that runs does not restart its interval.
    if (!tmCheckUI->isActive())
        tmCheckUI->start();
    Alpha = quint8(AppInfo().GetSettingsInfo()->GetGeneralSettings()->GetActiveAlphaValue());
    UpdateHotButton(AEvent->position().toPoint());
}

void TMainForm::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (!Pressed)
        return;
    if (!Dragged && AEvent->button() == Qt::LeftButton)
        ClickButtonAt(AEvent->position().toPoint());
    Pressed = false;
    Dragged = false;
}

void TMainForm::tmCheckUITimer()
{
    // The cursor may leave without another move reaching the ring (the window around the ring lets the
    // pointer through), so while it is inside the check comes round again.
    if (OuterRegion.contains(QPointF(mapFromGlobal(QCursor::pos())))) {
        tmCheckUI->start();
        return;
    }
    tmCheckUI->stop();
    TQVWinfn::SetTopMost(FWindowId, true);
    Alpha = AppInfo().GetSettingsInfo()->GetGeneralSettings()->GetToolBarAlphaValue();
    PaintButtons();
}

void TMainForm::PlaceInWorkArea()
{
    const QScreen* Screen = QGuiApplication::screenAt(geometry().center());
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    if (!Screen || Background.isNull())
        return;
    const QRect Work = Screen->availableGeometry();
    move(Work.x() + Work.width() - Background.width() - 16,
         Work.y() + Work.height() - Background.height() - 16);
}

void TMainForm::ShowMainMenu()
{
    ppMain->popup(QCursor::pos());
}

void TMainForm::SettingsApplied(const TSettingsInfo* ASettings)
{
    Alpha = ASettings->GetGeneralSettings()->GetToolBarAlphaValue();
    PaintButtons();
    for (IRingToolWindow* Form : ToolWindows())
        Form->SetToolBarAlpha(Alpha);
    emit ToolBarAlphaApplied(Alpha);
}

void TMainForm::CheckWelcome()
{
    const QString SetupDate = ReadSetupDate();
    // Without a date in UIConfig.ini there is nothing to welcome.
    if (SetupDate.isEmpty() || SetupDate == AppInfo().GetSetupDate() || !FWelcomeDialog)
        return;
    if (FWelcomeDialog()) {
        AppInfo().SetSetupDate(SetupDate);
        AppInfo().Save();
    }
}

void TMainForm::WMSecondInstance()
{
    QStringList Params;
    TQVOneApp::GetParams(Params);
    qInfo().noquote() << "hand-over:" << Params.size() << "argument line(s):" << Params.join(u'|');
    // Starting the program again is how a teacher looks for a ring that is nowhere to be seen.
    TQVFormfn::BringOntoMonitors();
    emit ParamsReceived(Params);
}

void TMainForm::acQQExecute()
{
    TRegistryStore Store;
    QString Link = DefaultChatLink;
    QString Account = DefaultChatAccount;
    if (Store.OpenKeyReadOnly(SupportKey)) {
        if (Store.ValueExists(QStringLiteral("ChatLink")))
            Link = Store.ReadString(QStringLiteral("ChatLink"));
        if (Store.ValueExists(QStringLiteral("ChatAccount")))
            Account = Store.ReadString(QStringLiteral("ChatAccount"));
    }
    const QString Address = TVelorafn::FormatText(Link, Account);
    // The desktop's opener tells only when it ends that nothing opened the address.
    auto NotOpened = [this, Address] {
        TQVVclfn::ShowInfo(this, TVelorafn::FormatText(ResCannotOpenChatLinkFmt, Address));
    };
    if (TQVWinfn::ShellOpen(Address, this, NotOpened) <= 32)
        NotOpened();
}

void TMainForm::acSideBarExecute()
{
    // Freed as well as closed, the bar gives the slide show its monitor back.
    if (SideBar)
        delete SideBar.data();
    else
        SideBar = QVCreate<TSideBarForm>(this);
}

void TMainForm::acExitAppExecute()
{
    // The board asks about unsaved changes first, and may keep the program running.
    if (IRingToolWindow* Board = ExistingWindow(tkBoard); Board && !Board->Close())
        return;
    // The orderly way out: the destructor finishes a running recording first.
    TQVApplication::Terminate();
}
