/*
 * Checks on X11 that a later instance started under the same instance name hands its arguments to
 * the first instance's main window. HandOver claims the name for this process, shows a real window
 * and registers a hub callback on its id that reads the handed-over parameters whenever
 * WM_ONEAPP_PARAMS arrives. It then runs a probe with two arguments. The two tests differ only in
 * whether the probe builds its application object before it checks for an earlier instance.
 */
#include "QVOneApp.h"
#include "X11fn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QApplication& App()
{
    return TestApplication("xcb");
}


struct TReceived {
    quint32 WParam;
    quint32 LParam;
    QStringList Params;
};

// Makes this process the first instance with a shown main window, lets a later instance hand "a" and
// "x y" over, and collects what the main window receives.
QList<TReceived> HandOver(bool ALaterHasApp)
{
    App();
    if (!TX11fn::Connection()) {
        ADD_FAILURE() << "not running on X11";
        return {};
    }
    // Static so the directory outlives each call; setting the variable before the probe starts
    // lets the probe inherit it through systemEnvironment, so both processes use one runtime
    // directory.
    static QTemporaryDir RuntimeDir;
    qputenv("VELORA_TEST_RUNTIME_DIR", QFile::encodeName(RuntimeDir.path()));
    const QString Name = QStringLiteral("QVOneAppX11Test-%1").arg(QCoreApplication::applicationPid());
    EXPECT_FALSE(TQVOneApp::CheckInstance(Name));

    QWidget Window;
    Window.resize(200, 100);
    Window.show();
    const quint32 Id = quint32(Window.winId());
    QList<TReceived> Received;
    // The callback captures Received by reference, so the scope guard must unregister it before
    // Received goes out of scope.
    TX11MessageHub::Register(Id, [&Received](quint32 AMessage, quint32 AWParam, quint32 ALParam) {
        if (AMessage != WM_ONEAPP_PARAMS)
            return;
        QStringList Params;
        TQVOneApp::GetParams(Params);
        Received.append({AWParam, ALParam, Params});
    });
    const auto Unregister = qScopeGuard([Id] { TX11MessageHub::Unregister(Id); });
    TQVOneApp::SetMainWindow(Id);

    QProcess Probe;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("VELORA_ONEAPP_NAME"), Name);
    if (!ALaterHasApp)
        Environment.insert(QStringLiteral("VELORA_ONEAPP_NO_APP"), QStringLiteral("1"));
    Probe.setProcessEnvironment(Environment);
    Probe.start(QStringLiteral(VELORA_PROBES "/OneAppProbe"), {QStringLiteral("a"), QStringLiteral("x y")});
    Probe.closeWriteChannel();
    EXPECT_TRUE(Probe.waitForFinished(30000));
    EXPECT_EQ(Probe.exitCode(), 0);
    EXPECT_EQ(Probe.readAllStandardOutput(), "second\n");
    // The message can arrive after the probe exits, so events are awaited; if none comes, the
    // empty list fails ExpectOneHandOver on its size.
    WaitFor([&Received] { return !Received.isEmpty(); });
    return Received;
}

void ExpectOneHandOver(const QList<TReceived>& AReceived)
{
    ASSERT_EQ(AReceived.size(), 1);
    // Both message words stay zero; the arguments travel through GetParams, not through the
    // message.
    EXPECT_EQ(AReceived[0].WParam, 0u);
    EXPECT_EQ(AReceived[0].LParam, 0u);
    EXPECT_EQ(AReceived[0].Params, (QStringList{QStringLiteral("a"), QStringLiteral("x y")}));
}

} // namespace

TEST(QVOneAppX11Test, LaterInstanceNotifiesTheMainWindowAfterWriting)
{
    ExpectOneHandOver(HandOver(true));
}

// The program guards before it makes its application object.
TEST(QVOneAppX11Test, LaterInstanceWithoutApplicationObjectNotifiesToo)
{
    ExpectOneHandOver(HandOver(false));
}
