/*
 * Docks a 200-pixel bar on the right of its monitor and, on a 300 ms timer, keeps a running slide
 * show resized into the work area beside it. Create places the window, marks it as a dock and
 * reserves its strip before showing it, then starts the timer. Each tick finds the show, marks it
 * fitted and moves it; once found, the show is remembered by its window. Closing stops the timer
 * and ReleaseSlideShow puts the show back on its monitor, full screen again if it was before. The
 * destructor releases as well, so freeing the bar without closing it also gives the show back.
 */
#include "SideBarFrm.h"

#include "PPT.h"
#include "QVWinfn.h"
#include "X11fn.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

const int BarWidth = 200;

} // namespace

TSideBarForm::TSideBarForm(QObject* AOwner) : TBaseForm(AOwner)
{
    setWindowTitle(QStringLiteral("AppBar Demo"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(185, 237);
    QPalette White = palette();
    White.setColor(QPalette::Window, Qt::white);
    setPalette(White);
    setAutoFillBackground(true);

    btnProperties = new QToolButton(this);
    btnProperties->setObjectName(QStringLiteral("btnProperties"));
    btnProperties->setToolTip(QStringLiteral("Properties"));
    Label1 = new QLabel(QStringLiteral("可以打开PPT放映一下看看效果"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Button1 = new QPushButton(QStringLiteral("退出"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // These three children are built but never shown; Button1 still closes the form if it is ever
    // shown.
    for (QWidget* Child : {static_cast<QWidget*>(btnProperties), static_cast<QWidget*>(Label1),
                           static_cast<QWidget*>(Button1)})
        Child->hide();
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);

    // The first window that the presentation program takes for a running show.
    FindSlideShow = [] {
        for (const quint32 Window : TX11fn::ClientList()) {
            if (TPPTInfo::IsSlideShowWindow(Window))
                return Window;
        }
        return quint32(0);
    };

    // The timer starts only in Create, so a constructed but uncreated bar never moves the show.
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TSideBarForm::Timer1Timer);
}

TSideBarForm::~TSideBarForm()
{
    // Returns at once when DoClose has already released the show, because the release clears
    // FSlideShow.
    ReleaseSlideShow();
}

void TSideBarForm::Create()
{
    TBaseForm::Create();
    Edge = abeRight;
    const QRect Monitor = MonitorBounds();
    // On a 1920×1080 monitor at (0,0) the bar gets x 1720, y 0, width 200 and height 1080.
    setGeometry(Monitor.x() + Monitor.width() - BarWidth, Monitor.y(), BarWidth, Monitor.height());
    // The window manager reads the type and the strip when it maps the window.
    const quint32 Window = quint32(winId());
    TX11AppBar::SetDockType(Window);
    TX11AppBar::Reserve(Window, Edge, Monitor, BarWidth);
    show();
    Timer1->start();
}

QRect TSideBarForm::MonitorBounds() const
{
    const QScreen* Screen = QGuiApplication::screenAt(geometry().center());
    // The window's centre can lie on no screen, so the primary screen is used then; with no screen
    // at all the result is an empty rectangle.
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->geometry() : QRect();
}

QRect TSideBarForm::MonitorWorkArea() const
{
    const QRect Monitor = MonitorBounds();
    const QRect WorkArea = TX11AppBar::WorkArea();
    // An empty work area from the desktop leaves the whole monitor; otherwise a 0–1920 monitor
    // with the bar's strip reserved gives 0–1720.
    return WorkArea.isEmpty() ? Monitor : Monitor.intersected(WorkArea);
}

quint32 TSideBarForm::SlideShowWindow()
{
    // Once fitted the show is no longer full screen, so it is known by its window from then on.
    if (FSlideShow && TX11fn::IsWindow(FSlideShow))
        return FSlideShow;
    FSlideShow = FindSlideShow ? FindSlideShow() : 0;
    // Read only when the show is first found, before it is fitted, so the release knows whether to
    // restore full screen.
    FSlideShowWasFullScreen = FSlideShow && TX11fn::HasWmState(FSlideShow, "_NET_WM_STATE_FULLSCREEN");
    return FSlideShow;
}

void TSideBarForm::Timer1Timer()
{
    const quint32 Show = SlideShowWindow();
    if (!Show)
        return;
    const QRect WorkArea = MonitorWorkArea();
    const QScreen* Primary = QGuiApplication::primaryScreen();
    // The height comes from the primary screen and the top is 0. A work area of 0,0,1720,1040 on a
    // 1080-high screen moves the show to 0,0,1720,1080.
    const int ScreenHeight = Primary ? Primary->geometry().height() : WorkArea.height();
    TPPTInfo::SetSlideShowWindowFitted(Show, true);
    TX11AppBar::MoveWindow(Show, QRect(WorkArea.x(), 0, WorkArea.width(), ScreenHeight));
    // Kept top-most only while it is the active window.
    if (TX11fn::ActiveWindow() == Show)
        TQVWinfn::SetTopMost(Show, true);
}

void TSideBarForm::DoClose(TCloseAction& AAction)
{
    TBaseForm::DoClose(AAction);
    // A hidden bar leaves the show alone.
    Timer1->stop();
    ReleaseSlideShow();
}

void TSideBarForm::ReleaseSlideShow()
{
    // Clearing the field first makes any second call return here.
    const quint32 Show = std::exchange(FSlideShow, 0);
    if (!Show)
        return;
    // The fitted mark is dropped even when the window is already gone; only a live window is moved
    // back.
    TPPTInfo::SetSlideShowWindowFitted(Show, false);
    if (!TX11fn::IsWindow(Show))
        return;
    TX11AppBar::MoveWindow(Show, MonitorBounds());
    if (FSlideShowWasFullScreen)
        TX11AppBar::SetFullScreen(Show, true);
}
