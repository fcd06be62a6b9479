/*
 * Drives the encoder against a real X11 screen grab and checks each resulting MP4 file by reading
 * it back with ProbeFile. Every fixture test loads the encoder's libraries in SetUp and collects
 * every terminate report into Reports. It then adds task 0 with an input and an output, starts it,
 * stops it with waiting, and waits for a report with task index -1 before probing. Sound tests
 * start a private PulseAudio server first and are skipped when it cannot start. TSlowPictures sets
 * a hook on TFFTask itself, which reaches the pictures of any task, and its destructor clears that
 * hook again.
 */
#include "FFDecoder.h"
#include "FFDevices.h"
#include "FFEncoder.h"
#include "FFProbe.h"
#include "FFSoundServer.h"
#include "FFTask.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The options the shell gives for the primary screen, and for the sound.
QString ScreenOptions(const QRect& AScreen)
{
    // The size is given as width,height with a comma, and -r 25 sets the grab rate that the
    // 25-frame expectations rely on; a 1920x1080 screen at 0,0 gives "-f x11grab -grab_x 0 -grab_y
    // 0 -draw_mouse 1 -s 1920,1080 -r 25".
    return QStringLiteral("-f x11grab -grab_x %1 -grab_y %2 -draw_mouse 1 -s %3,%4 -r 25")
        .arg(AScreen.x())
        .arg(AScreen.y())
        .arg(AScreen.width())
        .arg(AScreen.height());
}

QString VideoOutput(const QRect& AScreen)
{
    // The output keeps the screen's own size, which is why the probe must find the screen's width
    // and height; for 1920x1080 this is " -c:v libx264 -s 1920x1080 -b:v 2000k".
    return QStringLiteral(" -c:v libx264 -s %1x%2 -b:v 2000k").arg(AScreen.width()).arg(AScreen.height());
}

// The leading spaces let these be appended directly to ScreenOptions and VideoOutput: 44.1 kHz
// stereo 16-bit capture in, AAC at 128k out.
const QString SoundInput = QStringLiteral(" -ar 44100 -ac 2 -sample_fmt s16");
const QString SoundOutput = QStringLiteral(" -c:a aac -strict experimental -b:a 128k -ar 44100");

// Picture and sound start and end within one picture of each other.
void ExpectTogether(const TProbedFile& AProbed)
{
    // One picture at 25 per second: the two streams may differ by up to 0.04 s at each end.
    const double Picture = 1 / 25.0;
    ASSERT_TRUE(AProbed.Video.Present);
    ASSERT_TRUE(AProbed.Audio.Present);
    EXPECT_NEAR(AProbed.Audio.Start, AProbed.Video.Start, Picture);
    EXPECT_NEAR(AProbed.Audio.End(), AProbed.Video.End(), Picture);
}

// While it lives, every picture is held back as on a machine too busy for the encoder to keep up with the
// screen.
class TSlowPictures {
public:
    explicit TSlowPictures(std::chrono::milliseconds ADelay)
    {
        // Assigned on the class, so every picture of every task sleeps ADelay before it is
        // handled; at 120 ms this is three times the 40 ms picture interval.
        TFFTask::OnBeforePicture = [ADelay] { std::this_thread::sleep_for(ADelay); };
    }
    ~TSlowPictures() { TFFTask::OnBeforePicture = nullptr; }
};

class TFFEncoderX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        // The primary screen's geometry read next sizes both the grab and the expected output.
        TestApplication("xcb");
        Screen = QGuiApplication::primaryScreen()->geometry();
        // Every report is kept in order: the tests wait for one whose TaskIndex is -1 and check
        // the first one for an exception.
        Encoder.OnTerminate = [this](TFFEncoder*, const TTerminateInfo& AInfo) { Reports << AInfo; };
        ASSERT_TRUE(Encoder.LoadLibraries(QString())) << Encoder.GetLastErrMsg().toStdString();
    }

    // Records for about three seconds, then stops with waiting.
    void Record(const QString& AInputName, const QString& AInputOptions, const QString& AOutputOptions)
    {
        // The fixture's encoder starts with no tasks, so the first one added must get index 0.
        const int Task = Encoder.AddTask(AInputName, AInputOptions);
        ASSERT_EQ(Task, 0) << Encoder.GetLastErrMsg().toStdString();
        ASSERT_EQ(Encoder.SetOutput(Task, FileName, AOutputOptions), 0)
            << Encoder.GetLastErrMsg().toStdString();
        QElapsedTimer Timer;
        Timer.start();
        Encoder.StartTask(1);
        // The timer condition ends the wait after about 3000 ms, with 10 s as the cap; at 25
        // pictures a second this is about 75 pictures.
        WaitFor([&] { return Timer.elapsed() >= 3000; }, 10000);
        Encoder.Stop(true);
        // Probing before the report with task index -1 is the last one could read a file that is
        // still being written.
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
    // Screen only: the file must hold h264 at the screen's size and rate, and no sound stream.
    Record(QStringLiteral("video=0"), ScreenOptions(Screen), VideoOutput(Screen));
    const TProbedFile Probed = ProbeFile(FileName);
    ASSERT_TRUE(Probed.Opened);
    EXPECT_EQ(Probed.Video.Codec, u"h264");
    EXPECT_EQ(Probed.Video.Width, Screen.width());
    EXPECT_EQ(Probed.Video.Height, Screen.height());
    EXPECT_DOUBLE_EQ(Probed.Video.FrameRate, 25);
    EXPECT_NEAR(Probed.Video.Duration, 3.0, 0.3);
    // 3 s at 25 pictures a second gives 75, with 10% allowed either way.
    EXPECT_NEAR(double(Probed.Video.Decoded), 75, 7.5);
    EXPECT_EQ(Probed.Video.DecodeErrors, 0);
    EXPECT_FALSE(Probed.Audio.Present);
}

TEST_F(TFFEncoderX11Test, RecordsTheSoundInputBesideTheScreen)
{
    // The server must outlive Record, because PULSE_SERVER points at it only while this object
    // lives.
    const TSoundServer Server;
    if (!Server.Error().isEmpty())
        GTEST_SKIP() << "No sound server could be started for the test: " << Server.Error().toStdString();
    ASSERT_GT(SoundInputCount(), 0);
    Record(QStringLiteral("video=0:audio=-1"), ScreenOptions(Screen) + SoundInput,
           VideoOutput(Screen) + SoundOutput);
    // The sound is the second input (#1) and comes from the pulse device 'default', the null
    // source the test server makes its default.
    const QString Info = Encoder.GetInputDecoder(0, 0)->GetFileInfoText();
    EXPECT_TRUE(Info.contains(u"Input #1, pulse, from 'default':")) << Info.toStdString();
    const TProbedFile Probed = ProbeFile(FileName);
    ASSERT_TRUE(Probed.Audio.Present);
    EXPECT_EQ(Probed.Audio.Codec, u"aac");
    EXPECT_EQ(Probed.Audio.SampleRate, 44100);
    EXPECT_EQ(Probed.Audio.Channels, 2);
    EXPECT_EQ(Probed.Audio.DecodeErrors, 0);
    ExpectTogether(Probed);
}

TEST_F(TFFEncoderX11Test, SoundEndsWithThePictureWhenThePictureFallsBehind)
{
    const TSoundServer Server;
    if (!Server.Error().isEmpty())
        GTEST_SKIP() << "No sound server could be started for the test: " << Server.Error().toStdString();
    // Pictures now arrive slower than they are due, yet the sound must still be cut to end with
    // the last picture.
    const TSlowPictures Slow(std::chrono::milliseconds(120));
    Record(QStringLiteral("video=0:audio=-1"), ScreenOptions(Screen) + SoundInput,
           VideoOutput(Screen) + SoundOutput);
    const TProbedFile Probed = ProbeFile(FileName);
    ExpectTogether(Probed);
    // The picture still runs up to the stop.
    EXPECT_NEAR(Probed.Video.Duration, 3.0, 0.3);
    EXPECT_EQ(Probed.Video.DecodeErrors, 0);
}

TEST_F(TFFEncoderX11Test, AStopRightAfterTheStartStillRecordsAPicture)
{
    const int Task = Encoder.AddTask(QStringLiteral("video=0"), ScreenOptions(Screen));
    ASSERT_EQ(Task, 0) << Encoder.GetLastErrMsg().toStdString();
    ASSERT_EQ(Encoder.SetOutput(Task, FileName, VideoOutput(Screen)), 0)
        << Encoder.GetLastErrMsg().toStdString();
    // Stop follows StartTask at once, with no wait in between; at least one decodable picture must
    // still be written.
    Encoder.StartTask(1);
    Encoder.Stop(true);
    ASSERT_TRUE(WaitFor([this] { return !Reports.isEmpty() && Reports.last().TaskIndex == -1; }));
    ASSERT_FALSE(Reports[0].Exception) << Reports[0].ExceptionMsg.toStdString();
    const TProbedFile Probed = ProbeFile(FileName);
    ASSERT_TRUE(Probed.Opened);
    EXPECT_GE(Probed.Video.Decoded, 1);
    EXPECT_EQ(Probed.Video.DecodeErrors, 0);
}

TEST_F(TFFEncoderX11Test, ARecordingKilledMidwayStillDecodes)
{
    QProcess Recorder;
    // Records in a separate process, so that killing it mid-file does not take the test down with
    // it.
    Recorder.start(QStringLiteral(VELORA_PROBES "/FFRecordProbe"),
                   {FileName, QStringLiteral("video=0"), ScreenOptions(Screen), VideoOutput(Screen)});
    qint64 Frames = 0;
    // Reads "frames N" lines until 75 frames are reported, or until 10 s pass without output.
    while (Frames < 75 && Recorder.waitForReadyRead(10000)) {
        while (Recorder.canReadLine()) {
            const QByteArray Line = Recorder.readLine().trimmed();
            // "frames " is 7 characters, so "frames 80" gives 80.
            if (Line.startsWith("frames "))
                Frames = Line.mid(7).toLongLong();
        }
    }
    ASSERT_GE(Frames, 75) << Recorder.readAllStandardError().toStdString();
    // The kill gives the recorder no chance to finish the file, so it exits as CrashExit and the
    // probe sees only what was already written.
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
