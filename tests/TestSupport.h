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

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Settings, data folder, registry store and runtime folder of a private folder, set before anything reads
// them; then the application on the given platform. Register once per test program:
//   const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));
class TPrivateEnvironment : public ::testing::Environment {
public:
    explicit TPrivateEnvironment(const char* APlatform) : FPlatform(APlatform) {}

    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", FDir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", FDir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("VELORA_REGISTRY_FILE", FDir.filePath(QStringLiteral("registry.json")).toUtf8());
        // The lock files and blocks of shared memory, apart from the user's running program.
        qputenv("VELORA_TEST_RUNTIME_DIR", FDir.path().toUtf8());
        TestApplication(FPlatform);
    }

private:
    const char* FPlatform;
    QTemporaryDir FDir;
};

#include <QFile>

// The memory map of a process (this one by default): which files it has mapped, libraries among them.
inline QByteArray MappedFiles(qint64 APid = 0)
{
    QFile Maps(APid ? QStringLiteral("/proc/%1/maps").arg(APid) : QStringLiteral("/proc/self/maps"));
    return Maps.open(QIODevice::ReadOnly) ? Maps.readAll() : QByteArray();
}
