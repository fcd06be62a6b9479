/*
 * Runs the in-process encoder on libavfilter sources and checks the files it writes by probing
 * them. Each test follows the same order. AddTask opens an input and returns the task's index,
 * SetOutput sets up the output file and its encoders, and StartTask runs the queue. The fixture
 * collects one end report per task, then a last one with TaskIndex -1 for the queue, which
 * WaitForQueueEnd waits for. Other cases cover stopping, tasks run side by side, a handler
 * starting a new queue, threads freed after a recording, and failing inputs or outputs, whose
 * reasons must reach GetLastErrMsg or the task's report.
 */
#include "FFEncoder.h"

#include "FFDecoder.h"
#include "FFProbe.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Two seconds of test picture and stereo tone, made by libavfilter as fast as it can.
const QString FiniteInput = QStringLiteral("testsrc=size=320x240:rate=25:duration=2[out0];aevalsrc=sin(440*2*"
                                           "PI*t)|sin(660*2*PI*t):s=44100:d=2[out1]");
// Has no duration, so it runs until Stop ends it.
const QString EndlessInput = QStringLiteral("testsrc=size=160x120:rate=25");
const QString LavfiOptions = QStringLiteral("-f lavfi");
// Picture in H.264 at 2000k and sound in AAC at 128k and 44100 Hz; each test adds its own size.
const QString OutputOptions =
    QStringLiteral("-c:v libx264 -b:v 2000k -c:a aac -strict experimental -b:a 128k -ar 44100");

class TFFEncoderTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestApplication("offscreen");
        Encoder.OnTerminate = [this](TFFEncoder*, const TTerminateInfo& AInfo) { Reports << AInfo; };
        Encoder.OnProgress = [this](TFFEncoder*, const TProgressInfo& AInfo) { Progress << AInfo; };
        // An empty folder is passed, and the fixture requires the load to succeed with it.
        ASSERT_TRUE(Encoder.LoadLibraries(QString()));
    }

    QString File(const char* AName) const { return Folder.filePath(QString::fromLatin1(AName)); }

    // True once the last report is the queue's end (TaskIndex -1); gives up after the 60000 passed
    // to WaitFor.
    bool WaitForQueueEnd()
    {
        return WaitFor([this] { return !Reports.isEmpty() && Reports.last().TaskIndex == -1; }, 60000);
    }

    // Every output of a test goes here and is removed along with the fixture.
    QTemporaryDir Folder;
    TFFEncoder Encoder;
    // The SetUp handlers append here; a test that replaces OnTerminate appends itself.
    QList<TTerminateInfo> Reports;
    QList<TProgressInfo> Progress;
};

TEST_F(TFFEncoderTest, LoadedLibrariesStayLoaded)
{
    EXPECT_TRUE(Encoder.LibrariesLoaded());
    // A new encoder that never called LoadLibraries is also expected to report them loaded.
    EXPECT_TRUE(TFFEncoder().LibrariesLoaded());
}

TEST_F(TFFEncoderTest, RecordsPictureAndSoundWithTheirFormats)
{
    const int Task = Encoder.AddTask(FiniteInput, LavfiOptions);
    ASSERT_EQ(Task, 0) << Encoder.GetLastErrMsg().toStdString();
    // The input's info text is available right after AddTask, before any output is set.
    const QString Info = Encoder.GetInputDecoder(Task, 0)->GetFileInfoText();
    EXPECT_TRUE(Info.startsWith(u"Input #0, lavfi, from ")) << Info.toStdString();
    EXPECT_TRUE(Info.contains(u"Stream #0:0: Video: rawvideo")) << Info.toStdString();
    EXPECT_TRUE(Info.contains(u"Stream #0:1: Audio: ")) << Info.toStdString();
    ASSERT_EQ(Encoder.SetOutput(Task, File("a.mp4"), OutputOptions + QStringLiteral(" -s 320x240")), 0)
        << Encoder.GetLastErrMsg().toStdString();
    Encoder.StartTask(1);
    ASSERT_TRUE(WaitForQueueEnd());

    ASSERT_EQ(Reports.size(), 2);
    EXPECT_EQ(Reports[0].TaskIndex, 0);
    EXPECT_FALSE(Reports[0].Exception) << Reports[0].ExceptionMsg.toStdString();
    EXPECT_FALSE(Reports[1].Exception);
    ASSERT_FALSE(Progress.isEmpty());
    // 25 frames per second for 2 s gives 50 frames; CurrentDuration 2000000 is those 2 s counted
    // in microseconds.
    EXPECT_EQ(Progress.last().FrameNumber, 50);
    EXPECT_EQ(Progress.last().CurrentDuration, 2000000);
    // The last progress report must already match the finished file's size on disk.
    EXPECT_EQ(Progress.last().CurrentSize, QFileInfo(File("a.mp4")).size());
    EXPECT_EQ(Progress.last().Dropped + Progress.last().Duplicated, 0);

    const TProbedFile Probed = ProbeFile(File("a.mp4"));
    ASSERT_TRUE(Probed.Opened);
    EXPECT_EQ(Probed.Video.Codec, u"h264");
    EXPECT_EQ(Probed.Video.Width, 320);
    EXPECT_EQ(Probed.Video.Height, 240);
    EXPECT_DOUBLE_EQ(Probed.Video.FrameRate, 25);
    EXPECT_EQ(Probed.Video.Decoded, 50);
    EXPECT_NEAR(Probed.Video.Duration, 2.0, 0.01);
    EXPECT_EQ(Probed.Audio.Codec, u"aac");
    EXPECT_EQ(Probed.Audio.SampleRate, 44100);
    EXPECT_EQ(Probed.Audio.Channels, 2);
    EXPECT_NEAR(Probed.Audio.Duration, 2.0, 0.05);
    // The sound starts with the picture.
    EXPECT_NEAR(Probed.Audio.Start, Probed.Video.Start, 0.05);
}

TEST_F(TFFEncoderTest, OddSizesLoseTheirLastColumnAndRow)
{
    const int Task =
        Encoder.AddTask(QStringLiteral("testsrc=size=321x241:rate=25:duration=0.4"), LavfiOptions);
    ASSERT_EQ(Task, 0) << Encoder.GetLastErrMsg().toStdString();
    // 321x241 is asked for, but the file is expected at 320x240.
    ASSERT_EQ(Encoder.SetOutput(Task, File("odd.mp4"), QStringLiteral("-c:v libx264 -s 321x241")), 0)
        << Encoder.GetLastErrMsg().toStdString();
    Encoder.StartTask(1);
    ASSERT_TRUE(WaitForQueueEnd());
    const TProbedFile Probed = ProbeFile(File("odd.mp4"));
    EXPECT_EQ(Probed.Video.Width, 320);
    EXPECT_EQ(Probed.Video.Height, 240);
    // 0.4 s at 25 frames per second gives 10 frames.
    EXPECT_EQ(Probed.Video.Decoded, 10);
}

// Screen pictures come as RGB and are converted, in slices side by side, to the encoder's YUV: every part of
// the picture keeps its brightness, whether the size stays, loses its odd last row and column, or is scaled.
TEST_F(TFFEncoderTest, ConvertedPicturesKeepTheirBrightnessEverywhere)
{
    struct TCase {
        const char* Name;
        const char* InputSize;
        const char* OutputSize;
    };
    const TCase Cases[] = {
        {"same size", "640x480", "640x480"},
        {"odd size cropped", "641x481", "641x481"},
        {"scaled down", "1280x960", "640x480"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Tasks and reports are cleared for each case, so the new task gets index 0 again and
        // WaitForQueueEnd sees only this case's reports.
        Encoder.ClearTasks();
        Reports.clear();
        // White above, black below, in the screen's own pixel format.
        const QString Input = QStringLiteral("color=c=white:size=%1:rate=25:duration=0.2,format=bgr0,"
                                             "drawbox=y=ih/2:h=ih/2:color=black:t=fill")
                                  .arg(QString::fromLatin1(Case.InputSize));
        const int Task = Encoder.AddTask(Input, LavfiOptions);
        ASSERT_EQ(Task, 0) << Encoder.GetLastErrMsg().toStdString();
        const QString Output = File(Case.Name) + QStringLiteral(".mp4");
        const QString Options = QStringLiteral("-c:v libx264 -s %1").arg(QString::fromLatin1(Case.OutputSize));
        ASSERT_EQ(Encoder.SetOutput(Task, Output, Options), 0) << Encoder.GetLastErrMsg().toStdString();
        Encoder.StartTask(1);
        ASSERT_TRUE(WaitForQueueEnd());
        const TProbedFile Probed = ProbeFile(Output);
        // All three cases come out at 640x480: the first keeps its size, 641x481 loses its odd
        // column and row, and 1280x960 is halved.
        EXPECT_EQ(Probed.Video.Width, 640);
        EXPECT_EQ(Probed.Video.Height, 480);
        // White and black are expected near luma 235 and 16, the limited-range YUV levels, with 4
        // levels of slack for coding loss.
        EXPECT_NEAR(Probed.Video.UpperLuma, 235, 4);
        EXPECT_NEAR(Probed.Video.LowerLuma, 16, 4);
    }
}

TEST_F(TFFEncoderTest, StopWithWaitingReportsOnlyAfterwards)
{
    const int Task = Encoder.AddTask(EndlessInput, LavfiOptions);
    ASSERT_EQ(Encoder.SetOutput(Task, File("stop.mp4"), QStringLiteral("-c:v libx264")), 0)
        << Encoder.GetLastErrMsg().toStdString();
    Encoder.StartTask(1);
    // Stop is called only after progress shows that encoding has begun.
    ASSERT_TRUE(WaitFor([this] { return !Progress.isEmpty(); }));
    // Stop(true) returns with the encoder no longer running, yet no end report has arrived yet;
    // the reports come only afterwards.
    Encoder.Stop(true);
    EXPECT_FALSE(Encoder.Running());
    EXPECT_TRUE(Reports.isEmpty());
    ASSERT_TRUE(WaitForQueueEnd());
    ASSERT_EQ(Reports.size(), 2);
    EXPECT_EQ(Reports[0].TaskIndex, 0);
    EXPECT_FALSE(Reports[0].Exception);
    const TProbedFile Probed = ProbeFile(File("stop.mp4"));
    EXPECT_GT(Probed.Video.Decoded, 0);
    // The stopped file must still decode, with frames and without errors.
    EXPECT_EQ(Probed.Video.DecodeErrors, 0);
}

TEST_F(TFFEncoderTest, TasksSideBySideEachReportOnceThenTheQueue)
{
    for (const char* Name : {"one.mp4", "two.mp4"}) {
        const int Task =
            Encoder.AddTask(QStringLiteral("testsrc=size=160x120:rate=25:duration=0.4"), LavfiOptions);
        ASSERT_EQ(Encoder.SetOutput(Task, File(Name), QStringLiteral("-c:v libx264")), 0);
    }
    // The argument 2 lets both queued tasks run at once.
    Encoder.StartTask(2);
    ASSERT_TRUE(WaitForQueueEnd());
    ASSERT_EQ(Reports.size(), 3);
    // With three reports, the last of them the queue's end, task indices summing to 1 means tasks
    // 0 and 1 each reported once.
    EXPECT_EQ(Reports[0].TaskIndex + Reports[1].TaskIndex, 1);
    for (const char* Name : {"one.mp4", "two.mp4"})
        EXPECT_EQ(ProbeFile(File(Name)).Video.Decoded, 10) << Name;
}

TEST_F(TFFEncoderTest, AHandlerMayStartTheNextRecording)
{
    int Recordings = 0;
    Encoder.OnTerminate = [&](TFFEncoder* ASender, const TTerminateInfo& AInfo) {
        Reports << AInfo;
        // Task reports return at once. Because of the short-circuit, only queue ends raise
        // Recordings: the first starts a new queue from inside the handler, the second stops.
        if (AInfo.TaskIndex >= 0 || ++Recordings == 2)
            return;
        ASender->ClearTasks();
        const int Task =
            ASender->AddTask(QStringLiteral("testsrc=size=160x120:rate=25:duration=0.2"), LavfiOptions);
        ASender->SetOutput(Task, File("second.mp4"), QStringLiteral("-c:v libx264"));
        ASender->StartTask(1);
    };
    const int Task =
        Encoder.AddTask(QStringLiteral("testsrc=size=160x120:rate=25:duration=0.2"), LavfiOptions);
    ASSERT_EQ(Encoder.SetOutput(Task, File("first.mp4"), QStringLiteral("-c:v libx264")), 0);
    Encoder.StartTask(1);
    ASSERT_TRUE(WaitFor([&] { return Recordings == 2; }, 60000));
    // 0.2 s at 25 frames per second gives 5 frames.
    EXPECT_EQ(ProbeFile(File("second.mp4")).Video.Decoded, 5);
}

// The encoders of a recording, their threads and the pictures these hold, are the recording's: once it has
// ended they go, and are not kept until the next recording is set up.
TEST_F(TFFEncoderTest, AnEndedRecordingKeepsNoThreadsOfItsEncoders)
{
    const auto Threads = [] {
        // Each thread of the process has its own directory under /proc/self/task.
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    // A sanitizer starts a thread of its own at the process's first thread: let that happen before counting.
    std::thread([] {}).join();
    const qsizetype Before = Threads();
    const int Task =
        Encoder.AddTask(QStringLiteral("testsrc=size=640x480:rate=25:duration=0.4"), LavfiOptions);
    ASSERT_EQ(Encoder.SetOutput(Task, File("threads.mp4"), QStringLiteral("-c:v libx264 -threads 4")), 0)
        << Encoder.GetLastErrMsg().toStdString();
    // SetOutput already starts the encoder's threads (here -threads 4), so the count rises before
    // StartTask.
    ASSERT_GT(Threads(), Before) << "the encoder runs no threads of its own";
    Encoder.StartTask(1);
    ASSERT_TRUE(WaitForQueueEnd());
    // Threads may take a moment to exit, so the count is polled rather than read once.
    EXPECT_TRUE(WaitFor([&] { return Threads() <= Before; }))
        << Threads() << " threads after the recording, " << Before << " before it";
    EXPECT_EQ(ProbeFile(File("threads.mp4")).Video.Decoded, 10);
}

TEST_F(TFFEncoderTest, AnInputGoneByTheStartEndsTheTaskWithItsReason)
{
    // A recorded file serves as the input, and is removed between AddTask and StartTask.
    const int First =
        Encoder.AddTask(QStringLiteral("testsrc=size=160x120:rate=25:duration=0.2"), LavfiOptions);
    ASSERT_EQ(Encoder.SetOutput(First, File("input.mp4"), QStringLiteral("-c:v libx264")), 0);
    Encoder.StartTask(1);
    ASSERT_TRUE(WaitForQueueEnd());
    Encoder.ClearTasks();
    Reports.clear();
    // Empty options, so no input format is forced for the recorded file.
    const int Task = Encoder.AddTask(File("input.mp4"), QString());
    ASSERT_EQ(Task, 0) << Encoder.GetLastErrMsg().toStdString();
    // AddTask has already opened the file, as its h264 stream in the info text shows.
    EXPECT_TRUE(Encoder.GetInputDecoder(Task, 0)->GetFileInfoText().contains(u"Video: h264"));
    ASSERT_EQ(Encoder.SetOutput(Task, File("copy.mp4"), QStringLiteral("-c:v libx264")), 0);
    ASSERT_TRUE(QFile::remove(File("input.mp4")));
    // Starting opens the input again, so the removed file makes the task fail.
    Encoder.StartTask(1);
    ASSERT_TRUE(WaitForQueueEnd());
    ASSERT_EQ(Reports.size(), 2);
    EXPECT_TRUE(Reports[0].Exception);
    EXPECT_TRUE(
        Reports[0].ExceptionMsg.startsWith(QStringLiteral("Cannot open input '%1'").arg(File("input.mp4"))))
        << Reports[0].ExceptionMsg.toStdString();
    // The queue's own end report carries no exception, even though its task failed.
    EXPECT_FALSE(Reports[1].Exception);
    // The failed task leaves no output file.
    EXPECT_FALSE(QFile::exists(File("copy.mp4")));
}

TEST_F(TFFEncoderTest, ATaskThatRecordsNothingFailsAndLeavesNoFile)
{
    struct TCase {
        const char* Name;
        const char* Input;
        const char* Options;
    };
    // Each source ends before its first frame: a duration of 0, or a trim that ends at sample 0.
    const TCase Cases[] = {
        {"NoPicture", "testsrc=size=160x120:rate=25:duration=0", "-c:v libx264"},
        // An input without pictures records its sound.
        {"NoSound", "anullsrc=r=44100:cl=stereo,atrim=end_sample=0", "-c:a aac"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Encoder.ClearTasks();
        Reports.clear();
        const QString FileName = Folder.filePath(QString::fromLatin1(Case.Name) + QStringLiteral(".mp4"));
        const int Task = Encoder.AddTask(QString::fromLatin1(Case.Input), LavfiOptions);
        ASSERT_EQ(Task, 0) << Encoder.GetLastErrMsg().toStdString();
        ASSERT_EQ(Encoder.SetOutput(Task, FileName, QString::fromLatin1(Case.Options)), 0)
            << Encoder.GetLastErrMsg().toStdString();
        Encoder.StartTask(1);
        ASSERT_TRUE(WaitForQueueEnd());
        ASSERT_EQ(Reports.size(), 2);
        EXPECT_TRUE(Reports[0].Exception);
        // NothingRecorded sets this failure apart from other failures that also set Exception.
        EXPECT_TRUE(Reports[0].NothingRecorded) << Reports[0].ExceptionMsg.toStdString();
        EXPECT_FALSE(Reports[1].Exception);
        EXPECT_FALSE(QFile::exists(FileName));
    }
}

struct TInputFailure {
    const char* Name;
    const char* Input;
    const char* Options;
    const char* Error;
};

// Each parameter runs with the whole fixture, so the libraries are loaded before AddTask.
class TFFInputFailureTest : public TFFEncoderTest, public testing::WithParamInterface<TInputFailure> {};

TEST_P(TFFInputFailureTest, GivesNoTaskAndItsReason)
{
    const TInputFailure& Case = GetParam();
    // A negative index means no task was added.
    EXPECT_LT(Encoder.AddTask(QString::fromUtf8(Case.Input), QString::fromUtf8(Case.Options)), 0);
    EXPECT_TRUE(Encoder.GetLastErrMsg().startsWith(QString::fromUtf8(Case.Error)))
        << Encoder.GetLastErrMsg().toStdString();
}

// Each Error is only a prefix of the message, since the check uses startsWith.
const TInputFailure InputFailures[] = {
    {"UnknownFormat", "testsrc", "-f gdicapture", "Unknown input format: 'gdicapture'"},
    // Addresses are not taken from option strings.
    {"PausePointer", "testsrc", "-f lavfi -pause_pointer 0", "Unrecognized option 'pause_pointer'"},
    {"MissingArgument", "testsrc", "-f lavfi -r", "Missing argument for option 'r'"},
    {"SampleFormat", "sine", "-f lavfi -sample_fmt flt", "Sample format 'flt' not supported"},
    {"OptionNoSourceTakes", "testsrc", "-f lavfi -ar 44100", "Option 'sample_rate' not found"},
    {"NoSuchInput", "/nonexistent/input.mp4", "", "Cannot open input '/nonexistent/input.mp4'"},
};
// Each case's Name becomes part of the gtest test name, so names hold only letters.
INSTANTIATE_TEST_SUITE_P(Cases, TFFInputFailureTest, testing::ValuesIn(InputFailures),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

struct TOutputFailure {
    const char* Name;
    // In the test's folder unless absolute.
    const char* FileName;
    const char* Options;
    const char* Error;
};

class TFFOutputFailureTest : public TFFEncoderTest, public testing::WithParamInterface<TOutputFailure> {};

TEST_P(TFFOutputFailureTest, MakesNoFileAndTheQueueRunsWithoutTheTask)
{
    const TOutputFailure& Case = GetParam();
    const int Task = Encoder.AddTask(FiniteInput, LavfiOptions);
    ASSERT_EQ(Task, 0) << Encoder.GetLastErrMsg().toStdString();
    // A relative FileName is joined to the test folder; an absolute one stays as it is.
    const QString FileName = QDir(Folder.path()).filePath(QString::fromUtf8(Case.FileName));
    EXPECT_LT(Encoder.SetOutput(Task, FileName, QString::fromUtf8(Case.Options)), 0);
    // "%1" in Error is replaced by the full file name before comparing.
    EXPECT_TRUE(Encoder.GetLastErrMsg().startsWith(
        QString::fromUtf8(Case.Error).replace(QStringLiteral("%1"), FileName)))
        << Encoder.GetLastErrMsg().toStdString();
    // A failed SetOutput must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(FileName));
    // Once the failed task is removed, the queue's end is the only report expected.
    Encoder.RemoveTask(Task);
    Encoder.StartTask(1);
    ASSERT_TRUE(WaitForQueueEnd());
    EXPECT_EQ(Reports.size(), 1);
}

// Some cases fail while options are parsed, others only when the encoder or muxer is opened with a
// bad value, or because stream copy is refused.
const TOutputFailure OutputFailures[] = {
    {"NoSuchFolder", "/nonexistent/out.mp4", "", "Cannot create the output file '%1'"},
    {"UnknownEncoder", "out.mp4", "-c:v libnothing", "Unknown encoder 'libnothing'"},
    {"UnknownOption", "out.mp4", "-c:v libx264 -bogus 1", "Unrecognized option 'bogus'"},
    {"OptionOfTheOtherStream", "out.mp4", "-preset:a fast", "Unrecognized option 'preset:a'"},
    {"BadEncoderValue", "out.mp4", "-preset nosuchpreset", "Cannot open the encoder libx264"},
    {"BadMuxerValue", "out.mp4", "-movflags +nosuchflag", "Invalid output option"},
    {"BadSize", "out.mp4", "-s 1920", "Invalid frame size: '1920'"},
    {"StreamCopy", "out.mp4", "-c:a copy", "Stream copy is not supported"},
};
INSTANTIATE_TEST_SUITE_P(Cases, TFFOutputFailureTest, testing::ValuesIn(OutputFailures),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
