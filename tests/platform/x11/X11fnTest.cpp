#include "X11fn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QApplication& App()
{
    static int Argc = 1;
    static char Name[] = "X11fnTest";
    static char* Argv[] = {Name, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    static QApplication* Instance = new QApplication(Argc, Argv);
    return *Instance;
}

bool WaitFor(const std::function<bool()>& ACondition, int AMilliseconds = 5000)
{
    QElapsedTimer Timer;
    Timer.start();
    while (!ACondition()) {
        if (Timer.elapsed() > AMilliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST(X11fnTest, ShownWindowBecomesActiveUnderWindowManager)
{
    App();
    ASSERT_NE(TX11fn::Connection(), nullptr) << "not running on X11";
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("active-window probe"));
    Window.resize(200, 100);
    Window.show();
    Window.activateWindow();
    const quint32 Id = quint32(Window.winId());
    EXPECT_TRUE(WaitFor([&] { return TX11fn::ActiveWindow() == Id; }))
        << "active window is " << TX11fn::ActiveWindow() << ", ours is " << Id;
}
