#include "AccessibilityTestSupport.h"
#include "AccessibleAt.h"
#include "MouseHookFrm.h"
#include "WBCanvas.h"
#include "X11RawMouse.h"
#include "X11XTest.h"
#include "XTestSupport.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>

// Readable failures: the event, not its bytes.
void PrintTo(const TX11ButtonEvent& AEvent, std::ostream* AStream)
{
    *AStream << (AEvent.Press ? "press " : "release ") << AEvent.Button;
}

namespace {

// Other programs' scroll bars are found through the accessibility service, on a session bus of the test's own.
const auto* const GBus = ::testing::AddGlobalTestEnvironment(new TSessionBusEnvironment);
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// A framed window that notes the mouse buttons it receives, in logical numbers (1 left, 2 middle, 3 right).
class TRecorderWindow : public QWidget {
public:
    TRecorderWindow()
    {
        setWindowTitle(QStringLiteral("recorder"));
        setGeometry(300, 300, 240, 160);
    }
    QStringList Events;

protected:
    bool event(QEvent* AEvent) override
    {
        const char* Kind = nullptr;
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: // a second press soon after the first
            Kind = "press";
            break;
        case QEvent::MouseButtonRelease:
            Kind = "release";
            break;
        default:
            return QWidget::event(AEvent);
        }
        const Qt::MouseButton Button = static_cast<QMouseEvent*>(AEvent)->button();
        const int Number = Button == Qt::LeftButton ? 1 : Button == Qt::MiddleButton ? 2 : 3;
        Events.append(QStringLiteral("%1 %2").arg(QLatin1String(Kind)).arg(Number));
        return true;
    }
};

// The height of the window manager's title above a window, from _NET_FRAME_EXTENTS.
int TitleHeight(QWidget* AWindow)
{
    xcb_connection_t* C = TX11fn::Connection();
    const char Name[] = "_NET_FRAME_EXTENTS";
    auto* Atom = xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(std::strlen(Name)), Name), nullptr);
    int Top = 0;
    if (Atom) {
        auto* Reply = xcb_get_property_reply(
            C, xcb_get_property(C, 0, xcb_window_t(AWindow->winId()), Atom->atom, XCB_ATOM_CARDINAL, 0, 4),
            nullptr);
        if (Reply && xcb_get_property_value_length(Reply) >= 16)
            Top = int(static_cast<const quint32*>(xcb_get_property_value(Reply))[2]);
        std::free(Reply);
    }
    std::free(Atom);
    return Top;
}

class MouseHookFrmX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FObserver.Watching());
        QObject::connect(&FObserver, &TX11RawMouse::ButtonChanged, &FContext,
                         [this](const TX11ButtonEvent& AEvent) { Physical.append(AEvent); });
        ASSERT_TRUE(WaitShown(&FRecorder));
        ASSERT_TRUE(WaitForWindowManager());
        Centre = RootPosition(&FRecorder, FRecorder.rect().center());
    }

    void SetMode(TMouseSettings::TSwitchMouseModeEnum AMode, int ADelay)
    {
        AppInfo().GetSettingsInfo()->GetMouseSettings()->SetMode(AMode);
        AppInfo().GetSettingsInfo()->GetMouseSettings()->SetDelay(ADelay);
    }

    // The user's press at a point, once the helper has noted it.
    bool PressAt(QPoint APoint, int AButton)
    {
        if (!MovePointerTo(APoint))
            return false;
        TX11XTest::Press(AButton);
        return WaitFor([&] { return Hook.Pressed && Hook.PressPoint == APoint; });
    }

    // The user's release, once the watch has seen AEvents physical events in all.
    bool ReleaseAndWait(int AButton, qsizetype AEvents)
    {
        TX11XTest::Release(AButton);
        return WaitFor([&] { return Physical.size() >= AEvents; });
    }

    QObject FContext;
    TX11RawMouse FObserver;
    TRecorderWindow FRecorder;
    TMouseHookForm Hook;
    QPoint Centre;
    QList<TX11ButtonEvent> Physical;
};

// Held still past the delay, the left button turns into the clicks of the mode at the place it was pressed.
TEST_F(MouseHookFrmX11Test, AHeldLeftButtonBecomesTheClicksOfTheMode)
{
    struct TCase {
        const char* name;
        TMouseSettings::TSwitchMouseModeEnum Mode;
        bool Swapped;
        // The physical button the user holds: the primary one.
        int Held;
        QList<TX11ButtonEvent> Made; // between the user's press and release
        QStringList Received;        // by the window, in logical buttons
    };
    const TCase Cases[] = {
        {"double click",
         TMouseSettings::smmeDoublClick,
         false,
         1,
         {{1, false}, {1, true}, {1, false}, {1, true}, {1, false}},
         {"press 1", "release 1", "press 1", "release 1", "press 1", "release 1"}},
        {"triple click",
         TMouseSettings::smmeThreeClick,
         false,
         1,
         {{1, false}, {1, true}, {1, false}, {1, true}, {1, false}, {1, true}, {1, false}},
         {"press 1", "release 1", "press 1", "release 1", "press 1", "release 1", "press 1", "release 1"}},
        {"right click",
         TMouseSettings::smmeRightClick,
         false,
         1,
         {{3, false}, {3, true}, {3, false}},
         {"press 1", "press 3", "release 3", "release 1"}},
        {"double click, buttons swapped",
         TMouseSettings::smmeDoublClick,
         true,
         3,
         {{3, false}, {3, true}, {3, false}, {3, true}, {3, false}},
         {"press 1", "release 1", "press 1", "release 1", "press 1", "release 1"}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        std::unique_ptr<TSwappedButtons> Swap(Case.Swapped ? new TSwappedButtons : nullptr);
        SetMode(Case.Mode, 600);
        Physical.clear();
        FRecorder.Events.clear();
        ASSERT_TRUE(PressAt(Centre, Case.Held));
        EXPECT_EQ(Hook.tmMon->interval(), 600);
        // Held until the helper has made its clicks, then released.
        EXPECT_TRUE(WaitFor([&] { return Physical.size() >= 1 + Case.Made.size(); }));
        TX11XTest::Release(Case.Held);
        const QList<TX11ButtonEvent> Expected = QList<TX11ButtonEvent>({{Case.Held, true}}) + Case.Made +
                                                QList<TX11ButtonEvent>({{Case.Held, false}});
        EXPECT_TRUE(WaitFor([&] { return Physical.size() >= Expected.size(); }));
        EXPECT_EQ(Physical, Expected);
        EXPECT_TRUE(WaitFor([&] { return FRecorder.Events.size() >= Case.Received.size(); }));
        SyncWithServer();
        EXPECT_EQ(FRecorder.Events, Case.Received);
    }
}

// Presses that are no long press: nothing is made.
TEST_F(MouseHookFrmX11Test, PressesThatAreNoLongPressMakeNothing)
{
    enum TPlace { plClient, plTitle };
    struct TCase {
        const char* name;
        TMouseSettings::TSwitchMouseModeEnum Mode;
        int Delay;
        int Button;
        TPlace Place;
        int Move;
        bool TimerRuns;
        bool Makes;
    };
    // The longest delay: the test fires the timer itself, once the pointer is where the case wants it.
    const int Long = TMouseSettings::MaxDelay;
    const TCase Cases[] = {
        {"moved 10 pixels", TMouseSettings::smmeDoublClick, Long, 1, plClient, 10, true, false},
        {"moved 9 pixels still counts", TMouseSettings::smmeDoublClick, Long, 1, plClient, 9, true, true},
        {"mode 系统默认", TMouseSettings::smmeSystemDefault, Long, 1, plClient, 0, false, false},
        {"right button held", TMouseSettings::smmeDoublClick, Long, 3, plClient, 0, false, false},
        {"on the window frame", TMouseSettings::smmeDoublClick, Long, 1, plTitle, 0, true, false},
        {"on the window frame in right-click mode", TMouseSettings::smmeRightClick, Long, 1, plTitle, 0,
         true, false},
    };
    const int Title = TitleHeight(&FRecorder);
    ASSERT_GT(Title, 4);
    const QPoint OnTitle = RootPosition(&FRecorder, QPoint(FRecorder.width() / 2, 0)) - QPoint(0, Title / 2);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        SetMode(Case.Mode, Case.Delay);
        Physical.clear();
        const QPoint At = Case.Place == plTitle ? OnTitle : Centre;
        ASSERT_TRUE(PressAt(At, Case.Button));
        EXPECT_EQ(Hook.tmMon->isActive(), Case.TimerRuns);
        if (Case.Move) {
            ASSERT_TRUE(MovePointerTo(At + QPoint(Case.Move, 0)));
        }
        if (Case.TimerRuns)
            Hook.tmMonTimer();
        // The user's press and release, with a double click between them when one is made.
        const qsizetype Events = Case.Makes ? 7 : 2;
        ASSERT_TRUE(ReleaseAndWait(Case.Button, Events));
        SyncWithServer();
        EXPECT_EQ(Physical.size(), Events);
        EXPECT_EQ(Physical.last(), (TX11ButtonEvent{Case.Button, false}));
        EXPECT_EQ(Physical.first(), (TX11ButtonEvent{Case.Button, true}));
        EXPECT_FALSE(Hook.Pressed);
    }
}

// The program's own scroll bars and its drawing surfaces while a drawing tool is chosen: a long press there
// makes nothing (the pen resting before a stroke must not lose the stroke), except the right click that a
// scroll bar offers.
TEST_F(MouseHookFrmX11Test, OwnScrollBarsAndDrawingSurfacesTakeNoLongPress)
{
    enum TPlace { plScrollBar, plCanvas };
    struct TCase {
        const char* name;
        TPlace Place;
        TWBTool Tool;
        TMouseSettings::TSwitchMouseModeEnum Mode;
        bool Makes;
    };
    const TCase Cases[] = {
        {"scroll bar, double click", plScrollBar, wtSelect, TMouseSettings::smmeDoublClick, false},
        {"scroll bar, right click", plScrollBar, wtSelect, TMouseSettings::smmeRightClick, true},
        {"board with the brush", plCanvas, wtPaiPen, TMouseSettings::smmeDoublClick, false},
        {"board with the brush, right click", plCanvas, wtPaiPen, TMouseSettings::smmeRightClick, false},
        {"board with the eraser", plCanvas, wtEraser, TMouseSettings::smmeDoublClick, false},
        {"board with the select tool", plCanvas, wtSelect, TMouseSettings::smmeDoublClick, true},
    };
    TWBController Controller;
    QWidget Window;
    Window.setGeometry(600, 300, 300, 200);
    auto* Bar = new QScrollBar(Qt::Vertical, &Window);
    Bar->setGeometry(280, 0, 20, 200);
    // The right click that right-click mode makes would open the bar's menu and wait there.
    Bar->setContextMenuPolicy(Qt::NoContextMenu);
    auto* Canvas = new TWBCanvas(&Controller, &Window);
    Canvas->setGeometry(0, 0, 280, 200);
    Window.show();
    ASSERT_TRUE(WaitShown(&Window));
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        SetMode(Case.Mode, TMouseSettings::MaxDelay);
        Controller.SetTool(Case.Tool);
        Physical.clear();
        QWidget* Target = Case.Place == plScrollBar ? static_cast<QWidget*>(Bar) : Canvas;
        const QPoint At = Target->mapToGlobal(Target->rect().center());
        ASSERT_TRUE(PressAt(At, 1));
        Hook.tmMonTimer();
        const qsizetype Events = Case.Makes ? (Case.Mode == TMouseSettings::smmeRightClick ? 5 : 7) : 2;
        ASSERT_TRUE(ReleaseAndWait(1, Events));
        SyncWithServer();
        EXPECT_EQ(Physical.size(), Events);
    }
}

// Another program's scroll bar, as its toolkit publishes it: no clicks in double-click mode; its other
// widgets get them.
TEST_F(MouseHookFrmX11Test, AnotherProgramsScrollBarTakesNoLongPress)
{
    TAccessibleWindowProbe Probe;
    ASSERT_TRUE(Probe.Start());
    ASSERT_TRUE(WaitFor([&] { return !TAccessibleAt::RolesAt(Probe.Button.center(), Probe.Pid()).isEmpty(); }));
    const struct {
        const char* name;
        QPoint At;
        bool Makes;
    } Cases[] = {{"scroll bar", Probe.ScrollBar.center(), false}, {"button", Probe.Button.center(), true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.name);
        SetMode(TMouseSettings::smmeDoublClick, TMouseSettings::MaxDelay);
        Physical.clear();
        TX11XTest::MoveTo(Case.At);
        SyncWithServer();
        TX11XTest::Press(1);
        ASSERT_TRUE(WaitFor([&] { return Hook.Pressed; }));
        Hook.tmMonTimer();
        const qsizetype Events = Case.Makes ? 7 : 2;
        ASSERT_TRUE(ReleaseAndWait(1, Events));
        SyncWithServer();
        EXPECT_EQ(Physical.size(), Events);
    }
}

} // namespace

// Every started copy of the program has a helper of its own: one that comes and goes takes nothing from
// the others.
TEST_F(MouseHookFrmX11Test, AnotherHelperComingAndGoingLeavesThisOneWorking)
{
    SetMode(TMouseSettings::smmeDoublClick, 600);
    delete new TMouseHookForm;
    Physical.clear();
    ASSERT_TRUE(PressAt(Centre, 1));
    EXPECT_TRUE(WaitFor([&] { return Physical.size() >= 6; }));
    TX11XTest::Release(1);
    EXPECT_TRUE(WaitFor([&] { return Physical.size() >= 7; }));
    EXPECT_EQ(Physical.mid(1, 5),
              QList<TX11ButtonEvent>({{1, false}, {1, true}, {1, false}, {1, true}, {1, false}}));
}
