/*
 * Starts a separate window process and asks the accessibility lookup, by screen point and process
 * id, whether a scroll bar lies there. Each answer must be true only for points on that process's
 * own scroll bar.
 */
#include "AccessibleAt.h"

#include "AccessibilityTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Both environments are registered during static initialisation, so the session bus and the
// private "xcb" environment are set up before any test runs.
const auto* const GBus = ::testing::AddGlobalTestEnvironment(new TSessionBusEnvironment);
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

TEST(AccessibleAtX11Test, TellsAnotherProgramsScrollBarFromItsOtherWidgets)
{
    TAccessibleWindowProbe Probe;
    ASSERT_TRUE(Probe.Start());
    // The program registers with the service shortly after it shows.
    ASSERT_TRUE(WaitFor([&] { return !TAccessibleAt::RolesAt(Probe.Button.center(), Probe.Pid()).isEmpty(); }));
    struct TCase {
        const char* name;
        QPoint At;
        qint64 Pid;
        bool ScrollBar;
    };
    // The end case sits 2 pixels inside the bar's bottom-left corner. The last two cases aim at
    // the bar but name this test's own pid or pid 0, so both must answer false.
    const TCase Cases[] = {
        {"on the scroll bar", Probe.ScrollBar.center(), Probe.Pid(), true},
        {"on the scroll bar's end", Probe.ScrollBar.bottomLeft() + QPoint(2, -2), Probe.Pid(), true},
        {"on the button", Probe.Button.center(), Probe.Pid(), false},
        {"asked of another process", Probe.ScrollBar.center(), QCoreApplication::applicationPid(), false},
        {"no process", Probe.ScrollBar.center(), 0, false},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TAccessibleAt::IsScrollBarAt(Case.At, Case.Pid), Case.ScrollBar) << Case.name;
}

} // namespace
