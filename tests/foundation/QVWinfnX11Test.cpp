/*
 * Exercises the X11 side of the TQVWinfn helpers against a live xcb connection. It covers hidden
 * utility windows created with a class name and a callback, messages posted to them, how long they
 * live under a parent window, and top-most toggling plus class and executable lookup for an
 * ordinary shown widget. Every test runs through the fixture, which creates the shared application
 * and stops at once when no X11 connection exists. Delivery and window-manager state change
 * asynchronously, so each check that depends on them polls with WaitFor instead of asserting right
 * after the call.
 */
#include "QVWinfn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QWidget>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

QApplication& App()
{
    // Asks for the xcb platform so that widget ids and the TX11fn calls below refer to X11
    // windows.
    return TestApplication("xcb");
}


class QVWinfnX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // An ASSERT failure in SetUp keeps the test body from running, so each test can rely on a
        // live connection.
        ASSERT_NE(TX11fn::Connection(), nullptr) << "not running on X11";
    }
};

// Keeps the last message a utility window's method received and a running count; tests poll Count
// to learn that delivery happened.
struct TReceived {
    quint32 Message = 0, WParam = 0, LParam = 0;
    int Count = 0;
    TQVWinfn::TWndMethod Method()
    {
        // The callback captures this, so each TReceived here is declared before its window and
        // outlives it.
        return [this](quint32 AMessage, quint32 AWParam, quint32 ALParam) {
            Message = AMessage;
            WParam = AWParam;
            LParam = ALParam;
            ++Count;
        };
    }
};

} // namespace

// X11 has no window classes: two windows of one class name are simply two windows, each with its method.
TEST_F(QVWinfnX11Test, UtilWindowsOfOneClassNameEachReachTheirOwnMethod)
{
    TReceived First, Second;
    const quint32 A = TQVWinfn::CreateUtilWindow(0, "TMouseHelper", First.Method());
    const quint32 B = TQVWinfn::CreateUtilWindow(0, "TMouseHelper", Second.Method());
    ASSERT_NE(A, 0u);
    ASSERT_NE(B, 0u);
    EXPECT_NE(A, B);
    EXPECT_EQ(TQVWinfn::GetWindowClassName(A), "TMouseHelper");
    EXPECT_EQ(TQVWinfn::GetWindowClassName(B), "TMouseHelper");
    EXPECT_FALSE(TX11fn::IsWindowVisible(A));

    // Each window gets its own message number and parameters, so a message delivered to the wrong
    // window shows up in the expectations below.
    ASSERT_TRUE(TX11fn::PostMessage(A, 0x400, 1, 2));
    ASSERT_TRUE(TX11fn::PostMessage(B, 0x401, 3, 4));
    ASSERT_TRUE(WaitFor([&] { return First.Count == 1 && Second.Count == 1; }));
    EXPECT_EQ((std::array{First.Message, First.WParam, First.LParam}), (std::array{0x400u, 1u, 2u}));
    EXPECT_EQ((std::array{Second.Message, Second.WParam, Second.LParam}), (std::array{0x401u, 3u, 4u}));

    TQVWinfn::DestroyUtilWindow(A);
    // After destruction the id no longer names a window and posting to it returns false instead of
    // reaching the old method.
    EXPECT_FALSE(TX11fn::IsWindow(A));
    EXPECT_FALSE(TX11fn::PostMessage(A, 0x400));
    TQVWinfn::DestroyUtilWindow(B);
}

TEST_F(QVWinfnX11Test, UtilWindowWithoutClassNameOrMethodStillExists)
{
    const quint32 Wnd = TQVWinfn::CreateUtilWindow(0, "", nullptr);
    ASSERT_NE(Wnd, 0u);
    // An empty class name falls back to TPUtilWindow, and a null method still lets a message be
    // posted with nothing to receive it.
    EXPECT_EQ(TQVWinfn::GetWindowClassName(Wnd), "TPUtilWindow");
    EXPECT_TRUE(TX11fn::PostMessage(Wnd, 0x400));
    TQVWinfn::DestroyUtilWindow(Wnd);
}

TEST_F(QVWinfnX11Test, UtilWindowLivesAndDiesWithItsParent)
{
    auto Parent = std::make_unique<QWidget>();
    const quint32 ParentId = quint32(Parent->winId());
    TReceived Received;
    const quint32 Child = TQVWinfn::CreateUtilWindow(ParentId, "TChildHelper", Received.Method());
    ASSERT_NE(Child, 0u);
    ASSERT_TRUE(TX11fn::PostMessage(Child, 0x402, 5, 6));
    ASSERT_TRUE(WaitFor([&] { return Received.Count == 1; }));

    // Destroying the parent widget takes the child utility window with it; X11 reports this
    // asynchronously, hence the wait.
    Parent.reset();
    EXPECT_TRUE(WaitFor([&] { return !TX11fn::IsWindow(Child); }));
    // With the parent id gone, creating a window under it fails and returns 0; the later
    // DestroyUtilWindow on the vanished child is expected to be harmless.
    EXPECT_EQ(TQVWinfn::CreateUtilWindow(ParentId, "TChildHelper", nullptr), 0u);
    TQVWinfn::DestroyUtilWindow(Child);
}

TEST_F(QVWinfnX11Test, SetTopMostTogglesAboveAndNamesOwnWindow)
{
    QWidget Widget;
    Widget.resize(160, 90);
    Widget.show();
    const quint32 Id = quint32(Widget.winId());
    // Waiting until the window manager lists the window keeps SetTopMost from racing the window's
    // mapping.
    ASSERT_TRUE(WaitFor([&] { return TX11fn::ClientList().contains(Id); }));

    TQVWinfn::SetTopMost(Id, true);
    EXPECT_TRUE(WaitFor([&] { return TX11fn::IsAbove(Id); }));
    TQVWinfn::SetTopMost(Id, false);
    EXPECT_TRUE(WaitFor([&] { return !TX11fn::IsAbove(Id); }));

    // For an application window the class name is the application name and the executable is its
    // canonical path; id 0 gives empty strings for both.
    EXPECT_EQ(TQVWinfn::GetWindowClassName(Id), QCoreApplication::applicationName());
    EXPECT_EQ(TQVWinfn::WindowExeName(Id),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(TQVWinfn::GetWindowClassName(0), QString());
    EXPECT_EQ(TQVWinfn::WindowExeName(0), QString());
}
