/*
 * Integration tests for TX11fn against a live X server and window manager. They cover activation,
 * the "above" state, the identity of another process's window, posted messages, iconic and hidden
 * states, transient owners, showing the desktop and activating another process's window. The
 * helpers here read root properties through xcb directly, so the checks do not pass through the
 * code under test. TShownWindow shows and activates a widget, and the fixture builds the xcb
 * application before each test. Windows of other processes come from TWindowProbe.
 */
#include "X11fn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QWidget>

#include "XTestSupport.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

QApplication& App()
{
    return TestApplication("xcb");
}


// Read straight from the server, so the checks do not go through the code under test.
xcb_atom_t Atom(const char* AName)
{
    xcb_connection_t* C = TX11fn::Connection();
    // only_if_exists is 0, so the atom is created if the server lacks it; a null reply yields
    // XCB_ATOM_NONE.
    auto* Reply =
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(std::strlen(AName)), AName), nullptr);
    const xcb_atom_t Result = Reply ? Reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(Reply);
    return Result;
}

// Reads a WINDOW-typed property of the root window, up to 4096 32-bit units. A missing property or
// a format other than 32 gives an empty list.
QList<quint32> RootList(const char* AProperty)
{
    xcb_connection_t* C = TX11fn::Connection();
    auto* Reply = xcb_get_property_reply(
        C, xcb_get_property(C, 0, TX11fn::RootWindow(), Atom(AProperty), XCB_ATOM_WINDOW, 0, 4096), nullptr);
    QList<quint32> Result;
    if (Reply && Reply->format == 32) {
        const auto* Data = static_cast<const quint32*>(xcb_get_property_value(Reply));
        // The value length is in bytes: for example, 12 bytes give 3 window ids.
        Result = QList<quint32>(Data, Data + xcb_get_property_value_length(Reply) / 4);
    }
    std::free(Reply);
    return Result;
}

// The result is false when the lower window is not listed. An unlisted upper window has index -1,
// which is below any real index, so that gives false too.
bool StackedAbove(quint32 AUpper, quint32 ALower)
{
    const QList<quint32> Stacking = RootList("_NET_CLIENT_LIST_STACKING"); // bottom to top
    return Stacking.contains(ALower) && Stacking.indexOf(AUpper) > Stacking.indexOf(ALower);
}

struct TShownWindow {
    explicit TShownWindow(const char* ATitle)
    {
        Widget.setWindowTitle(QString::fromLatin1(ATitle));
        Widget.resize(200, 100);
        Widget.show();
        Widget.activateWindow();
        Id = quint32(Widget.winId());
    }
    bool WaitActive()
    {
        return WaitFor([&] { return TX11fn::ActiveWindow() == Id; });
    }

    QWidget Widget;
    quint32 Id = 0;
};

class X11fnTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body when there is no X11 connection.
    void SetUp() override
    {
        App();
        ASSERT_NE(TX11fn::Connection(), nullptr) << "not running on X11";
    }
};

} // namespace

TEST_F(X11fnTest, ShownWindowBecomesActiveUnderWindowManager)
{
    TShownWindow Window("active-window probe");
    EXPECT_TRUE(Window.WaitActive()) << "active window is " << TX11fn::ActiveWindow() << ", ours is "
                                     << Window.Id;
}

// Lower is activated first and Active second, so Active starts on top. SetAbove must then lift
// Lower over it without moving the focus.
TEST_F(X11fnTest, SetAboveRaisesAndClearsWithoutActivating)
{
    TShownWindow Lower("above candidate");
    ASSERT_TRUE(Lower.WaitActive());
    TShownWindow Active("active bystander");
    ASSERT_TRUE(Active.WaitActive());
    ASSERT_TRUE(WaitFor([&] { return StackedAbove(Active.Id, Lower.Id); }));

    ASSERT_TRUE(TX11fn::SetAbove(Lower.Id, true));
    EXPECT_TRUE(WaitFor([&] { return TX11fn::IsAbove(Lower.Id) && StackedAbove(Lower.Id, Active.Id); }));
    // Checks that setting the state did not activate Lower.
    EXPECT_EQ(TX11fn::ActiveWindow(), Active.Id);

    ASSERT_TRUE(TX11fn::SetAbove(Lower.Id, false));
    EXPECT_TRUE(WaitFor([&] { return !TX11fn::IsAbove(Lower.Id); }));
    EXPECT_EQ(TX11fn::ActiveWindow(), Active.Id);
    // Once cleared, activating the other window stacks it on top again.
    Active.Widget.raise();
    EXPECT_TRUE(WaitFor([&] { return StackedAbove(Active.Id, Lower.Id); }));
}

TEST_F(X11fnTest, SetAboveOnUnmappedWindowAppliesWhenShown)
{
    QWidget Widget;
    Widget.resize(200, 100);
    // winId creates the native window without mapping it, so it exists but is not yet visible.
    const quint32 Id = quint32(Widget.winId());
    EXPECT_TRUE(TX11fn::IsWindow(Id));
    EXPECT_FALSE(TX11fn::IsWindowVisible(Id));
    ASSERT_TRUE(TX11fn::SetAbove(Id, true));

    Widget.show();
    // The window must be both managed (in the client list) and mapped before the state can be
    // checked.
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ClientList().contains(Id) && TX11fn::IsWindowVisible(Id); }));
    EXPECT_TRUE(TX11fn::IsAbove(Id));
    // The window manager honoured it: a window activated later stays below.
    TShownWindow Later("later window");
    ASSERT_TRUE(Later.WaitActive());
    EXPECT_TRUE(WaitFor([&] { return StackedAbove(Id, Later.Id); }));
}

TEST_F(X11fnTest, WindowOfAnotherProcessNamesClassPidAndExecutable)
{
    TWindowProbe Probe;
    const quint32 Id = Probe.ReadWindow();
    ASSERT_NE(Id, 0u);
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ClientList().contains(Id); }));

    EXPECT_TRUE(TX11fn::IsWindow(Id));
    EXPECT_TRUE(TX11fn::IsWindowVisible(Id));
    EXPECT_EQ(TX11fn::WindowClassName(Id), QStringLiteral("VeloraProbeClass"));
    EXPECT_EQ(TX11fn::WindowPid(Id), Probe.Pid());
    // Both paths are canonical, so symlinks in the build folder do not break the comparison.
    EXPECT_EQ(TX11fn::WindowExePath(Id), QFileInfo(TWindowProbe::Path()).canonicalFilePath());
}

TEST_F(X11fnTest, PostMessageReachesAnotherProcessAndItsWindowVanishesWithIt)
{
    TWindowProbe Probe;
    const quint32 Id = Probe.ReadWindow();
    ASSERT_NE(Id, 0u);

    // 0x738 prints as 1848 and 0xFFFFFFFF as 4294967295, so the full 32-bit values cross to the
    // other process unchanged.
    ASSERT_TRUE(TX11fn::PostMessage(Id, 0x738, 7, 0xFFFFFFFFu));
    EXPECT_EQ(Probe.ReadLine(), QStringLiteral("message 1848 7 4294967295"));

    ASSERT_TRUE(Probe.Finish());
    // The server frees a client's windows once it notices the closed connection.
    EXPECT_TRUE(WaitFor([&] { return !TX11fn::IsWindow(Id); }));
    // Once the window is gone, queries about it give false or empty rather than failing.
    EXPECT_FALSE(TX11fn::IsWindowVisible(Id));
    EXPECT_TRUE(TX11fn::WindowClassName(Id).isEmpty());
    EXPECT_FALSE(TX11fn::PostMessage(Id, 0x738));
    EXPECT_TRUE(WaitFor([&] { return !TX11fn::ClientList().contains(Id); }));
}

TEST_F(X11fnTest, PostedMessagesReachOnlyRegisteredWindowsInOrder)
{
    const quint32 First = TX11fn::CreateMessageWindow(0, QStringLiteral("First"));
    const quint32 Second = TX11fn::CreateMessageWindow(0, QStringLiteral("Second"));
    ASSERT_NE(First, 0u);
    ASSERT_NE(Second, 0u);
    QList<QString> Received;
    auto Recorder = [&](const char* AName) {
        // AName is captured by value because Recorder's parameter ends when it returns; Received
        // is shared by reference.
        return [&, AName](quint32 AMessage, quint32 AWParam, quint32 ALParam) {
            Received.append(QStringLiteral("%1 %2 %3 %4")
                                .arg(QLatin1String(AName))
                                .arg(AMessage)
                                .arg(AWParam)
                                .arg(ALParam));
        };
    };
    TX11MessageHub::Register(First, Recorder("first"));
    TX11MessageHub::Register(Second, Recorder("second"));

    ASSERT_TRUE(TX11fn::PostMessage(First, 1, 2, 3));
    ASSERT_TRUE(TX11fn::PostMessage(Second, 4));
    ASSERT_TRUE(WaitFor([&] { return Received.size() == 2; }));
    // Parameters left out of PostMessage arrive as 0, as "second 4 0 0" shows.
    EXPECT_EQ(Received, (QList<QString>{"first 1 2 3", "second 4 0 0"}));

    // The server keeps one sender's order: once the later message is in, the earlier one was dropped.
    TX11MessageHub::Unregister(First);
    // Posting to an unregistered window still succeeds on the server; only delivery to a handler
    // is skipped.
    ASSERT_TRUE(TX11fn::PostMessage(First, 5));
    ASSERT_TRUE(TX11fn::PostMessage(Second, 6));
    ASSERT_TRUE(WaitFor([&] { return Received.size() >= 3; }));
    EXPECT_EQ(Received.mid(2), QList<QString>{"second 6 0 0"});

    TX11fn::DestroyWindow(First);
    TX11fn::DestroyWindow(Second);
    EXPECT_FALSE(TX11fn::IsWindow(First));
}

TEST_F(X11fnTest, ExecutableOfAWindowFromAnotherMachineIsUnknown)
{
    QWidget Widget;
    const quint32 Id = quint32(Widget.winId());
    // For a local window, the pid and executable are this test program's own.
    ASSERT_EQ(TX11fn::WindowPid(Id), QCoreApplication::applicationPid());
    EXPECT_EQ(TX11fn::WindowExePath(Id),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

    const QByteArray Elsewhere = "elsewhere.invalid";
    ASSERT_NE(QSysInfo::machineHostName(), QString::fromLatin1(Elsewhere));
    xcb_connection_t* C = TX11fn::Connection();
    // Format 8 means the length counts bytes. Replacing WM_CLIENT_MACHINE makes the pid refer to
    // another host, so no local executable may be reported.
    xcb_change_property(C, XCB_PROP_MODE_REPLACE, Id, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                        quint32(Elsewhere.size()), Elsewhere.constData());
    EXPECT_TRUE(TX11fn::WindowExePath(Id).isEmpty());
}

TEST_F(X11fnTest, PointerMappingOfTheTestServerHasLeftAsPrimary)
{
    bool LeftIsPrimary = false;
    ASSERT_TRUE(TX11fn::PointerLeftIsPrimary(LeftIsPrimary));
    EXPECT_TRUE(LeftIsPrimary);
}

TEST_F(X11fnTest, MinimisedWindowIsIconicButNotMappedAndAHiddenOneIsNeither)
{
    // Not activated by us: a late activation would bring the minimised window back.
    QWidget Window;
    Window.resize(200, 100);
    ASSERT_TRUE(WaitShown(&Window));
    const quint32 Id = quint32(Window.winId());
    EXPECT_FALSE(TX11fn::IsIconic(Id));

    // A minimised window stays a window and is iconic, but it is no longer viewable.
    Window.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return TX11fn::IsIconic(Id); }));
    EXPECT_TRUE(TX11fn::IsWindow(Id));
    EXPECT_FALSE(TX11fn::IsWindowVisible(Id));

    // Hiding withdraws the window, which also clears the iconic state.
    Window.hide();
    EXPECT_TRUE(WaitFor([&] { return !TX11fn::IsIconic(Id); }));
    EXPECT_TRUE(TX11fn::IsWindow(Id));
}

TEST_F(X11fnTest, TransientOwnerIsWrittenOnlyWhenItChanges)
{
    QWidget Owned;
    QWidget Owner;
    const quint32 Id = quint32(Owned.winId());
    const quint32 OwnerId = quint32(Owner.winId());
    // Reads WM_TRANSIENT_FOR straight from the server; an absent or malformed property gives 0.
    auto ServerOwner = [&] {
        xcb_connection_t* C = TX11fn::Connection();
        auto* Reply = xcb_get_property_reply(
            C, xcb_get_property(C, 0, Id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
        quint32 Result = 0;
        if (Reply && Reply->format == 32 && xcb_get_property_value_length(Reply) == 4)
            Result = *static_cast<const quint32*>(xcb_get_property_value(Reply));
        std::free(Reply);
        return Result;
    };
    struct TStep {
        const char* name;
        quint32 Owner;
        bool Written;
    };
    // SetTransientFor returns whether it wrote anything. Repeating the same owner, or clearing an
    // owner that is already unset, writes nothing, while the property still matches each step.
    const TStep Steps[] = {
        {"no owner yet, none asked", 0, false},
        {"owner set", OwnerId, true},
        {"same owner again", OwnerId, false},
        {"owner removed", 0, true},
        {"removed again", 0, false},
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.name);
        EXPECT_EQ(TX11fn::SetTransientFor(Id, Step.Owner), Step.Written);
        EXPECT_EQ(ServerOwner(), Step.Owner);
        EXPECT_EQ(TX11fn::TransientFor(Id), Step.Owner);
    }
}

TEST_F(X11fnTest, ShowingDesktopHidesTheWindowsAndComesBack)
{
    // Not activated by us: a late activation would end the showing of the desktop.
    QWidget Window;
    Window.resize(200, 100);
    ASSERT_TRUE(WaitShown(&Window));
    const quint32 Id = quint32(Window.winId());
    ASSERT_FALSE(TX11fn::ShowingDesktop());

    ASSERT_TRUE(TX11fn::SetShowingDesktop(true));
    EXPECT_TRUE(WaitFor([&] { return TX11fn::ShowingDesktop() && !TX11fn::IsWindowVisible(Id); }));

    ASSERT_TRUE(TX11fn::SetShowingDesktop(false));
    EXPECT_TRUE(WaitFor([&] { return !TX11fn::ShowingDesktop() && TX11fn::IsWindowVisible(Id); }));
}

// Lower is active first, then Upper takes the focus and the top of the stack. ActivateWindow must
// give Lower both back.
TEST_F(X11fnTest, ActivateWindowBringsAnotherProcessWindowToFront)
{
    TWindowProbe Lower;
    const quint32 LowerId = Lower.ReadWindow();
    ASSERT_NE(LowerId, 0u);
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == LowerId; }));
    TWindowProbe Upper;
    const quint32 UpperId = Upper.ReadWindow();
    ASSERT_NE(UpperId, 0u);
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == UpperId && StackedAbove(UpperId, LowerId); }));

    ASSERT_TRUE(TX11fn::ActivateWindow(LowerId));
    EXPECT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == LowerId && StackedAbove(LowerId, UpperId); }));
}
