/*
 * Checks the proxy that loads the encoder module at run time. Before LoadLibraries, FFmpeg is not
 * mapped and calls such as AddTask fail with a message. After loading, the module from the
 * program's folder and libavcodec are mapped. A failed load leaves the proxy unloaded, with
 * GetLastErrMsg holding the module's path followed by the dynamic loader's text. Once loaded, a
 * short task's progress, log lines and end reports all reach the proxy's handlers with the proxy
 * as sender.
 */
#include "FFEncoderProxy.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <dlfcn.h>

// This program links nothing of FFmpeg (unlike the encoder's other tests): what it maps of it comes from
// the module, loaded from the program's folder as the program does.

namespace {

// The module is looked for beside the program's binary, as the full path checked after loading
// shows.
QString ModuleFolder()
{
    return QCoreApplication::applicationDirPath();
}

// A library that loads but is not the module.
QString OtherLibrary()
{
    // dladdr finds the file of the loaded library that holds zlibVersion. On failure the result is
    // empty and the test using it stops at its ASSERT.
    Dl_info Info{};
    return dladdr(reinterpret_cast<void*>(&zlibVersion), &Info) ? QFile::decodeName(Info.dli_fname)
                                                                : QString();
}

} // namespace

// First in this file: ctest runs each test in a process of its own, and a loaded module stays loaded.
TEST(FFEncoderProxyTest, FFmpegIsMappedOnlyOnceTheModuleLoads)
{
    TestApplication("offscreen");
    // ASSERT rather than EXPECT: if libavcodec were already mapped, nothing below could show that
    // loading mapped it.
    ASSERT_FALSE(MappedFiles().contains("libavcodec"));
    TFFEncoderProxy Encoder;
    EXPECT_FALSE(Encoder.LibrariesLoaded());
    // A call before loading returns -1 and leaves the reason in GetLastErrMsg, without mapping
    // FFmpeg as a side effect.
    EXPECT_EQ(Encoder.AddTask(QStringLiteral("testsrc"), QStringLiteral("-f lavfi")), -1);
    EXPECT_EQ(Encoder.GetLastErrMsg(), QStringLiteral("The encoder's libraries are not loaded"));
    EXPECT_FALSE(MappedFiles().contains("libavcodec"));

    ASSERT_TRUE(Encoder.LoadLibraries(ModuleFolder())) << Encoder.GetLastErrMsg().toStdString();
    EXPECT_TRUE(Encoder.LibrariesLoaded());
    const QByteArray Maps = MappedFiles();
    EXPECT_TRUE(Maps.contains(
        QFile::encodeName(QDir(ModuleFolder()).filePath(QStringLiteral("libvelora-encoder.so")))));
    EXPECT_TRUE(Maps.contains("libavcodec"));
    EXPECT_TRUE(Encoder.EncoderExists(QStringLiteral("libx264")));
    EXPECT_FALSE(Encoder.EncoderExists(QStringLiteral("no-such-encoder")));
}

TEST(FFEncoderProxyTest, ALoadThatFailsGivesTheDynamicLoadersText)
{
    TestApplication("offscreen");
    ASSERT_FALSE(OtherLibrary().isEmpty());
    struct TCase {
        const char* Name;
        // What takes the module's place; empty for nothing.
        QByteArray Content;
        // The loader's text, expected right after the module's path in GetLastErrMsg.
        QString Error;
    };
    QFile Other(OtherLibrary());
    // The real library's bytes are read here and written under the module's name in the third
    // case.
    ASSERT_TRUE(Other.open(QIODevice::ReadOnly));
    const TCase Cases[] = {
        {"no module", {}, QStringLiteral(": cannot open shared object file: No such file or directory")},
        {"not a library", QByteArray(256, 'x'), QStringLiteral(": invalid ELF header")},
        {"a library without the entry", Other.readAll(),
         QStringLiteral(": undefined symbol: VeloraNewFFEncoder")},
    };
    for (const TCase& Case : Cases) {
        // Each case gets a fresh folder, so a file written for one case is never found by the
        // next.
        QTemporaryDir Folder;
        const QString Module = Folder.filePath(QStringLiteral("libvelora-encoder.so"));
        // Empty Content writes nothing, so nothing exists at the module's path and the load fails
        // to open it.
        if (!Case.Content.isEmpty()) {
            QFile File(Module);
            ASSERT_TRUE(File.open(QIODevice::WriteOnly));
            File.write(Case.Content);
        }
        TFFEncoderProxy Encoder;
        EXPECT_FALSE(Encoder.LoadLibraries(Folder.path())) << Case.Name;
        EXPECT_FALSE(Encoder.LibrariesLoaded()) << Case.Name;
        EXPECT_EQ(Encoder.GetLastErrMsg(), Module + Case.Error) << Case.Name;
    }
}

TEST(FFEncoderProxyTest, ReportsOfTheModulesEncoderComeFromTheProxy)
{
    TestApplication("offscreen");
    TFFEncoderProxy Encoder;
    ASSERT_TRUE(Encoder.LoadLibraries(ModuleFolder())) << Encoder.GetLastErrMsg().toStdString();
    QList<TTerminateInfo> Reports;
    QList<TProgressInfo> Progress;
    QStringList Lines;
    QList<TFFEncoderProxy*> Senders;
    Encoder.OnTerminate = [&](TFFEncoderProxy* ASender, const TTerminateInfo& AInfo) {
        Senders << ASender;
        Reports << AInfo;
    };
    Encoder.OnProgress = [&](TFFEncoderProxy* ASender, const TProgressInfo& AInfo) {
        Senders << ASender;
        Progress << AInfo;
    };
    Encoder.OnLog = [&](TFFEncoderProxy* ASender, int ATaskIndex, int ALogLevel, const QString& ALogMsg) {
        Senders << ASender;
        // Each log line is kept as "#task.level: text", so the check below can pick out task 0's
        // lines at one level.
        Lines << QStringLiteral("#%1.%2: %3").arg(ATaskIndex).arg(ALogLevel).arg(ALogMsg);
    };

    const int Task = Encoder.AddTask(QStringLiteral("testsrc=size=160x120:rate=25:duration=0.4"),
                                     QStringLiteral("-f lavfi"));
    ASSERT_EQ(Task, 0) << Encoder.GetLastErrMsg().toStdString();
    EXPECT_TRUE(Encoder.GetInputFileInfoText(Task, 0).startsWith(QStringLiteral("Input #0, lavfi, from ")));
    // An input index or task index past the end gives an empty text rather than failing.
    EXPECT_EQ(Encoder.GetInputFileInfoText(Task, 1), QString());
    EXPECT_EQ(Encoder.GetInputFileInfoText(Task + 1, 0), QString());
    QTemporaryDir Folder;
    ASSERT_EQ(
        Encoder.SetOutput(Task, Folder.filePath(QStringLiteral("a.mp4")), QStringLiteral("-c:v libx264")), 0)
        << Encoder.GetLastErrMsg().toStdString();
    Encoder.StartTask(1);
    // The last report of a run has TaskIndex -1, which marks the end of the queue.
    ASSERT_TRUE(WaitFor([&] { return !Reports.isEmpty() && Reports.last().TaskIndex == -1; }, 60000));

    ASSERT_EQ(Reports.size(), 2);
    EXPECT_EQ(Reports[0].TaskIndex, 0);
    EXPECT_FALSE(Reports[0].Exception) << Reports[0].ExceptionMsg.toStdString();
    ASSERT_FALSE(Progress.isEmpty());
    // 25 frames per second for 0.4 s makes 10 frames.
    EXPECT_EQ(Progress.last().FrameNumber, 10);
    // libx264 tells its settings at the information level.
    EXPECT_TRUE(Lines.filter(QStringLiteral("#0.32: ")).size() > 0) << Lines.join(u'\n').toStdString();
    // Holds only if every handler call passed the proxy itself as sender.
    EXPECT_EQ(Senders.count(&Encoder), Senders.size());
    EXPECT_FALSE(Encoder.Running());
}
