/*
 * Builds the slide-show side bar: a fixed-width background label holding a vertical tool bar whose
 * three buttons trigger TPPTInfo's first, previous and next slide commands. A 500 ms timer runs
 * CheckSlideShow, which shows and places the bar while the host reports the slide show as target
 * and hides it otherwise. Each time the bar appears, the show's pointer and pen colour are read
 * into Tool and PenColor. SetTool and SetPenColor carry the bar's choices the other way, into the
 * running show.
 */
#include "PPTToolBarFrm.h"

#include "PPT.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int BarHeight = 127;
constexpr int DockWidth = 44;
constexpr int ButtonSize = 40;

} // namespace

TPPTToolBarForm::TPPTToolBarForm(QObject* AOwner, quint8 ASide, IPPTToolBarHost* AHost)
    : TBaseNoActivateForm(AOwner), Side(ASide), FHost(AHost)
{
    setObjectName("PPTToolBarForm");
    // Flags only while hidden; the base's no-focus flag stays.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The width is only provisional: Create resizes the bar to the background's fixed width.
    resize(261, BarHeight);

    FBackground = new QLabel(this);
    FBackground->setScaledContents(true);
    FBackground->setFixedWidth(DockWidth);
    tbToolBar = new QToolBar(FBackground);
    tbToolBar->setObjectName("tbToolBar");
    tbToolBar->setOrientation(Qt::Vertical);
    tbToolBar->setIconSize(QSize(30, 30));
    tbToolBar->setStyleSheet("QToolBar { border: none; background: transparent; }");
    auto* DockLayout = new QVBoxLayout(FBackground);
    DockLayout->setContentsMargins(2, 0, 2, 0);
    DockLayout->addWidget(tbToolBar, 0, Qt::AlignCenter);
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(FBackground);

    // Each action calls a static TPPTInfo command, which does nothing while no presentation
    // program is chosen.
    auto MakeAction = [this](const char* AName, void (*ACommand)()) {
        auto* Action = new QAction(this);
        Action->setObjectName(AName);
        connect(Action, &QAction::triggered, this, [ACommand] { ACommand(); });
        return Action;
    };
    acPageHome = MakeAction("acPageHome", &TPPTInfo::SendHomeKey);
    acPagePrev = MakeAction("acPagePrev", &TPPTInfo::SendPageUpKey);
    acPageDown = MakeAction("acPageDown", &TPPTInfo::SendPageDownKey);
    auto MakeButton = [this](const char* AName, QAction* AAction) {
        auto* Button = new QToolButton(tbToolBar);
        Button->setObjectName(AName);
        Button->setDefaultAction(AAction);
        Button->setMinimumSize(ButtonSize, ButtonSize);
        Button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        tbToolBar->addWidget(Button);
        return Button;
    };
    // Each button takes its action's text and icon: btnFormats the first slide, btnDevices the
    // previous one, btnRotateLeft the next one.
    btnFormats = MakeButton("btnFormats", acPageHome);
    btnDevices = MakeButton("btnDevices", acPagePrev);
    btnRotateLeft = MakeButton("btnRotateLeft", acPageDown);

    tmCheck = new QTimer(this);
    tmCheck->setInterval(500);
    connect(tmCheck, &QTimer::timeout, this, &TPPTToolBarForm::CheckSlideShow);
    // Started at construction, so checks can run before Create; with a null host they only keep
    // the bar hidden.
    tmCheck->start();
}

void TPPTToolBarForm::Create()
{
    TBaseNoActivateForm::Create();
    if (FHost) {
        FBackground->setPixmap(FHost->ToolBarBackground());
        acPageHome->setIcon(FHost->BoardImage(5));
        acPagePrev->setIcon(FHost->BoardImage(7));
        acPageDown->setIcon(FHost->BoardImage(6));
        // The 0 to 255 setting maps to opacity 0 to 1; for example, 204 gives 0.8.
        setWindowOpacity(FHost->ToolBarAlphaValue() / 255.0);
    }
    resize(FBackground->width(), BarHeight);
    // Checked at once so the first placement does not wait up to 500 ms for the timer.
    CheckSlideShow();
}

void TPPTToolBarForm::Translate()
{
    acPageHome->setText(QString::fromUtf8("首页"));
    acPagePrev->setText(QString::fromUtf8("上一页"));
    acPageDown->setText(QString::fromUtf8("下一页"));
    TBaseNoActivateForm::Translate();
}

QPoint TPPTToolBarForm::Placement(QSize AScreen, QSize ABar, quint8 ASide, QPoint ACurrent)
{
    // Worked example: screen 1920x1080, bar 44x127, side 1 gives left 1876 and top (1080-127)/2 =
    // 476.
    int Left = ACurrent.x();
    if (ASide == 0)
        Left = 0;
    else if (ASide == 1)
        Left = AScreen.width() - ABar.width();
    return QPoint(Left, (AScreen.height() - ABar.height()) / 2);
}

void TPPTToolBarForm::CheckSlideShow()
{
    const bool Show = FHost && FHost->IsSlideShowTarget();
    if (Show) {
        // Only the primary screen's size is used, not its origin.
        if (const QScreen* Screen = QGuiApplication::primaryScreen())
            move(Placement(Screen->geometry().size(), size(), Side, pos()));
        // Mirrored only when going from hidden to shown, so while visible Tool keeps what SetTool
        // last set.
        if (!isVisible())
            MirrorShow();
    }
    setVisible(Show);
}

void TPPTToolBarForm::MirrorShow()
{
    // Without a running show the type is pptNone, which falls to wtSelect like the arrow.
    switch (TPPTInfo::GetPointerType()) {
    case TPPTInfo::pptPen:
        // The colour comes back as a COLORREF and is converted to ARGB for PenColor.
        PenColor = ColorRefToARGB(TPPTInfo::GetPenColor());
        Tool = wtPaiPen;
        break;
    case TPPTInfo::pptEraser:
        Tool = wtEraser;
        break;
    default:
        Tool = wtSelect;
    }
}

void TPPTToolBarForm::SetTool(quint8 ATool)
{
    // Stored for any tool, even one that changes nothing in the show.
    Tool = ATool;
    switch (ATool) {
    case wtSelect:
        TPPTInfo::SetArrowPointer();
        break;
    case wtPaiPen:
        TPPTInfo::SetPenPointer();
        break;
    case wtEraser:
        TPPTInfo::SetEraserPointer();
        break;
    }
}

void TPPTToolBarForm::SetPenColor(TGPColor AColor)
{
    PenColor = AColor;
    // PenColor is kept even when no show runs and TPPTInfo passes nothing on.
    TPPTInfo::SetPenColor(ARGBToColorRef(AColor));
}
