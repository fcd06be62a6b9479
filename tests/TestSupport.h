#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

// The test process's one application, on the given platform ("xcb" for tests on the test desktop).
inline QApplication& TestApplication(const char* APlatform)
{
    static int Argc = 1;
    static char Name[] = "velora-test";
    static char* Argv[] = {Name, nullptr};
    if (!QCoreApplication::instance())
        qputenv("QT_QPA_PLATFORM", APlatform);
    static QApplication* Instance = new QApplication(Argc, Argv);
    return *Instance;
}

// Runs the event loop until the condition holds; false when it did not within the time.
inline bool WaitFor(const std::function<bool()>& ACondition, int AMilliseconds = 15000)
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
