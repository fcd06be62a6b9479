#pragma once

#include "XTestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QScreen>

#include <gtest/gtest.h>

// The two-monitor test desktop (scripts/x11-two-monitor-env), as in a classroom: the laptop's screen,
// primary, and a projector to its right, which a test may unplug and plug in again as xrandr does it,
// with the RandR events of a real cable.
inline const QRect LaptopMonitor(0, 0, 1920, 1080);
inline const QRect ProjectorMonitor(1920, 0, 1280, 1024);

class TTwoMonitors {
public:
    // The desktop script names the outputs; elsewhere the tests that need it skip.
    static QString ProjectorOutput() { return qEnvironmentVariable("VELORA_PROJECTOR_OUTPUT"); }
    static QList<QRect> Monitors()
    {
        QList<QRect> Result;
        for (const QScreen* Screen : QGuiApplication::screens())
            Result.append(Screen->geometry());
        return Result;
    }
    static bool Plugged() { return Monitors() == QList<QRect>{LaptopMonitor, ProjectorMonitor}; }
    static bool Unplugged() { return Monitors() == QList<QRect>{LaptopMonitor}; }

    // The projector's cable pulled, and the program told so.
    static bool Unplug() { return Xrandr({QStringLiteral("--off")}) && WaitFor(Unplugged); }
    static bool PlugIn()
    {
        return Xrandr({QStringLiteral("--mode"), QStringLiteral("1280x1024"), QStringLiteral("--pos"),
                       QStringLiteral("1920x0")}) &&
               WaitFor(Plugged);
    }

private:
    static bool Xrandr(const QStringList& AArguments)
    {
        return QProcess::execute(QStringLiteral("xrandr"),
                                 QStringList{QStringLiteral("--output"), ProjectorOutput()} + AArguments) == 0;
    }
};

// Each test starts and ends with both monitors plugged in; off the two-monitor desktop it skips.
class TTwoMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TTwoMonitors::ProjectorOutput().isEmpty())
            GTEST_SKIP() << "needs the two-monitor desktop: scripts/x11-two-monitor-env";
        ASSERT_TRUE(TTwoMonitors::Plugged() || TTwoMonitors::PlugIn())
            << "monitors: " << TTwoMonitors::Monitors().size();
    }
    void TearDown() override
    {
        if (!TTwoMonitors::ProjectorOutput().isEmpty() && !TTwoMonitors::Plugged()) {
            EXPECT_TRUE(TTwoMonitors::PlugIn());
        }
    }
};
