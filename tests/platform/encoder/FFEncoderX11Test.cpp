#include "FFDecoder.h"
#include "FFDevices.h"
#include "FFEncoder.h"
#include "FFProbe.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

namespace {

// The options the shell gives for the primary screen, and for the sound.
QString ScreenOptions(const QRect& AScreen)
{
    return QStringLiteral("-f x11grab -grab_x %1 -grab_y %2 -draw_mouse 1 -s %3,%4 -r 25")
        .arg(AScreen.x())
        .arg(AScreen.y())
        .arg(AScreen.width())
        .arg(AScreen.height());
}

QString VideoOutput(const QRect& AScreen)
{
    return QStringLiteral(" -c:v libx264 -s %1x%2 -b:v 2000k").arg(AScreen.width()).arg(AScreen.height());
}

const QString SoundInput = QStringLiteral(" -ar 44100 -ac 2 -sample_fmt s16");
const QString SoundOutput = QStringLiteral(" -c:a aac -strict experimental -b:a 128k -ar 44100");

// A private PulseAudio server whose default source is a null source, reached through PULSE_SERVER.
class TSoundServer {
public:
    TSoundServer()
    {
        const QString Socket = FFolder.filePath(QStringLiteral("native"));
        QFile Script(FFolder.filePath(QStringLiteral("default.pa")));
        if (!Script.open(QIODevice::WriteOnly)) {
            FError = QStringLiteral("cannot write the server's script");
            return;
        }
        Script.write(QStringLiteral("load-module module-null-source source_name=velora_test\n"
                                    "load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                    "set-default-source velora_test\n")
                         .arg(Socket)
                         .toUtf8());
        Script.close();
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        for (const char* Name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH"})
            Environment.insert(QString::fromLatin1(Name), FFolder.path());
        FServer.setProcessEnvironment(Environment);
        // The server goes with the test process, also when a test crashes.
        FServer.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        FServer.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("-F"), Script.fileName(),
                       QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                       QStringLiteral("--exit-idle-time=-1")});
        if (!FServer.waitForStarted() ||
            !WaitFor([&] { return QFile::exists(Socket) || FServer.state() == QProcess::NotRunning; }) ||
            !QFile::exists(Socket)) {
            FError = QStringLiteral("pulseaudio did not start: ") + FServer.errorString() + u' ' +
                     QString::fromLocal8Bit(FServer.readAllStandardError());
            return;
        }
        qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(Socket).toLocal8Bit());
    }
    ~TSoundServer()
    {
        qunsetenv("PULSE_SERVER");
        if (FServer.state() != QProcess::NotRunning) {
            FServer.kill();
            FServer.waitForFinished();
        }
    }

    // Empty when the server runs.
    const QString& Error() const { return FError; }

private:
    QTemporaryDir FFolder;
    QProcess FServer;
    QString FError;
};

class TFFEncoderX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        TestApplication("xcb");
        Screen = QGuiApplication::primaryScreen()->geometry();
        Encoder.OnTerminate = [this](TFFEncoder*, const TTerminateInfo& AInfo) { Reports << AInfo; };
        ASSERT_TRUE(Encoder.LoadLibraries(QString())) << Encoder.GetLastErrMsg().toStdString();
    }

    // Records for about three seconds, then stops with waiting.
    void Record(const QString& AInputName, const QString& AInputOptions, const QString& AOutputOptions)
    {
        const int Task = Encoder.AddTask(AInputName, AInputOptions);
        ASSERT_EQ(Task, 0) << Encoder.GetLastErrMsg().toStdString();
        ASSERT_EQ(Encoder.SetOutput(Task, FileName, AOutputOptions), 0)
            << Encoder.GetLastErrMsg().toStdString();
        QElapsedTimer Timer;
        Timer.start();
        Encoder.StartTask(1);
        WaitFor([&] { return Timer.elapsed() >= 3000; }, 10000);
        Encoder.Stop(true);
        ASSERT_TRUE(WaitFor([this] { return !Reports.isEmpty() && Reports.last().TaskIndex == -1; }));
        ASSERT_FALSE(Reports[0].Exception) << Reports[0].ExceptionMsg.toStdString();
    }

    QTemporaryDir Folder;
    QString FileName = Folder.filePath(QStringLiteral("record.mp4"));
    QRect Screen;
    TFFEncoder Encoder;
    QList<TTerminateInfo> Reports;
};

TEST_F(TFFEncoderX11Test, RecordsTheScreenAtItsSizeAndRate)
{
    Record(QStringLiteral("video=0"), ScreenOptions(Screen), VideoOutput(Screen));
    const TProbedFile Probed = ProbeFile(FileName);
    ASSERT_TRUE(Probed.Opened);
    EXPECT_EQ(Probed.Video.Codec, u"h264");
    EXPECT_EQ(Probed.Video.Width, Screen.width());
    EXPECT_EQ(Probed.Video.Height, Screen.height());
    EXPECT_DOUBLE_EQ(Probed.Video.FrameRate, 25);
    EXPECT_NEAR(Probed.Video.Duration, 3.0, 0.3);
    EXPECT_NEAR(double(Probed.Video.Decoded), 75, 7.5);
    EXPECT_EQ(Probed.Video.DecodeErrors, 0);
    EXPECT_FALSE(Probed.Audio.Present);
}

TEST_F(TFFEncoderX11Test, RecordsTheSoundInputBesideTheScreen)
{
    const TSoundServer Server;
    if (!Server.Error().isEmpty())
        GTEST_SKIP() << "No sound server could be started for the test: " << Server.Error().toStdString();
    ASSERT_GT(SoundInputCount(), 0);
    Record(QStringLiteral("video=0:audio=-1"), ScreenOptions(Screen) + SoundInput,
           VideoOutput(Screen) + SoundOutput);
    const QString Info = Encoder.GetInputDecoder(0, 0)->GetFileInfoText();
    EXPECT_TRUE(Info.contains(u"Input #1, pulse, from 'default':")) << Info.toStdString();
    const TProbedFile Probed = ProbeFile(FileName);
    ASSERT_TRUE(Probed.Audio.Present);
    EXPECT_EQ(Probed.Audio.Codec, u"aac");
    EXPECT_EQ(Probed.Audio.SampleRate, 44100);
    EXPECT_EQ(Probed.Audio.Channels, 2);
    EXPECT_EQ(Probed.Audio.DecodeErrors, 0);
    // Picture and sound cover the same time.
    EXPECT_NEAR(Probed.Audio.Start, Probed.Video.Start, 0.1);
    EXPECT_NEAR(Probed.Audio.Duration, Probed.Video.Duration, 0.1 * Probed.Video.Duration);
}

TEST_F(TFFEncoderX11Test, ARecordingKilledMidwayStillDecodes)
{
    QProcess Recorder;
    Recorder.start(QStringLiteral(VELORA_PROBES "/FFRecordProbe"),
                   {FileName, QStringLiteral("video=0"), ScreenOptions(Screen), VideoOutput(Screen)});
    qint64 Frames = 0;
    while (Frames < 75 && Recorder.waitForReadyRead(10000)) {
        while (Recorder.canReadLine()) {
            const QByteArray Line = Recorder.readLine().trimmed();
            if (Line.startsWith("frames "))
                Frames = Line.mid(7).toLongLong();
        }
    }
    ASSERT_GE(Frames, 75) << Recorder.readAllStandardError().toStdString();
    Recorder.kill();
    ASSERT_TRUE(Recorder.waitForFinished());
    EXPECT_EQ(Recorder.exitStatus(), QProcess::CrashExit);

    const TProbedFile Probed = ProbeFile(FileName);
    ASSERT_TRUE(Probed.Opened);
    EXPECT_EQ(Probed.Video.Codec, u"h264");
    EXPECT_EQ(Probed.Video.Width, Screen.width());
    // Fragments are cut every second: the first one at least was complete.
    EXPECT_GE(Probed.Video.Decoded, 25);
    EXPECT_EQ(Probed.Video.DecodeErrors, 0);
}

} // namespace
