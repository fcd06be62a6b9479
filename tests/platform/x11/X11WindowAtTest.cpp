/*
 * Tests TX11WindowAt::Find, which takes a root-window point and reports the top-level window
 * there, the client window inside it and whether the point lies on the window manager's frame
 * rather than on the client. The first test shows a managed window and a frameless one that
 * bypasses the window manager, waits for the manager, then checks a table of points against both.
 * The second test freezes a probe process with SIGSTOP and queries a point inside its window, so
 * Find must answer without the client's help.
 */
#include "X11WindowAt.h"

#include "XTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

TEST(X11WindowAtTest, TellsTheClientFromTheWindowManagersFrame)
{
    TestApplication("xcb");
    QWidget Framed;
    Framed.setGeometry(100, 150, 240, 160);
    QWidget Bare;
    Bare.setWindowFlags(Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    Bare.setGeometry(600, 150, 120, 80);
    ASSERT_TRUE(WaitShown(&Framed));
    ASSERT_TRUE(WaitShown(&Bare));
    // Until the manager has reparented the window into its frame, the title-bar point below would
    // not yet hit anything.
    ASSERT_TRUE(WaitForWindowManager());
    const quint32 Client = quint32(Framed.winId());
    // Root position of the client's own top-left pixel; the cases are placed relative to it.
    const QPoint Corner = RootPosition(&Framed, QPoint(0, 0));

    struct TCase {
        const char* name;
        QPoint At;
        quint32 TopLevel; // 0: the frame, which is not ours
        quint32 Client;
        bool OnFrame;
    };
    const quint32 Frame = 0;
    // (650, 180) falls inside Bare, which spans x 600 to 720 and y 150 to 230. Corner + (120, -4)
    // is 4 pixels above the client, on the title bar.
    const TCase Cases[] = {
        {"client area", Corner + QPoint(120, 80), Frame, Client, false},
        {"client's first pixel", Corner, Frame, Client, false},
        {"title, above the client", Corner + QPoint(120, -4), Frame, Client, true},
        {"window without a frame", QPoint(650, 180), quint32(Bare.winId()), 0, false},
        {"empty desktop", QPoint(1000, 700), 0, 0, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        const TX11WindowAt At = TX11WindowAt::Find(Case.At);
        // The frame's id is not known to the test, so it only checks that the top level is not the
        // client itself. The empty desktop has Client 0 and so falls to the exact check, expecting
        // 0.
        if (Case.TopLevel == Frame && Case.Client)
            EXPECT_NE(At.TopLevel, Case.Client);
        else
            EXPECT_EQ(At.TopLevel, Case.TopLevel);
        EXPECT_EQ(At.Client, Case.Client);
        EXPECT_EQ(At.OnFrame, Case.OnFrame);
    }
}

// Only the server is asked: a program that no longer answers cannot hold the question up.
TEST(X11WindowAtTest, AnswersForTheWindowOfAStoppedProgram)
{
    TestApplication("xcb");
    TWindowProbe Probe;
    const quint32 Window = Probe.ReadWindow();
    ASSERT_NE(Window, 0u);
    ASSERT_TRUE(WaitFor([&] { return TX11fn::IsWindowVisible(Window); }));
    ASSERT_TRUE(WaitForWindowManager());
    xcb_connection_t* C = TX11fn::Connection();
    // Translates the point (10, 10) of the probe window into root coordinates, giving a point 10
    // pixels inside it.
    auto* Origin = xcb_translate_coordinates_reply(
        C, xcb_translate_coordinates(C, Window, TX11fn::RootWindow(), 10, 10), nullptr);
    ASSERT_NE(Origin, nullptr);
    const QPoint Inside(Origin->dst_x, Origin->dst_y);
    std::free(Origin);

    ASSERT_EQ(::kill(pid_t(Probe.Pid()), SIGSTOP), 0);
    const TX11WindowAt At = TX11WindowAt::Find(Inside);
    ::kill(pid_t(Probe.Pid()), SIGCONT);
    EXPECT_EQ(At.Client, Window);
    EXPECT_FALSE(At.OnFrame);
}
