#include "FFEncoder.h"
#include "FFOutput.h"
#include "FFProbe.h"
#include "FFSoundServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Records a full-HD test desktop with a moving window, once with our encoder and once with the ffmpeg
// command-line tool at the same settings, and compares the CPU time of the two recording processes; then
// the same pair again while every core is kept busy, comparing the frames each had to repeat (run it under
// taskset -c 0,1 for two busy cores). Then five recordings in one process, for the memory each leaves behind
// after its stop, and one more with the sound of a private null source on busy cores, for how far apart
// picture and sound start and end.
//   RecordBench [SECONDS [ROUNDS [OPTIONS]]]     runs the comparison on a private Xvfb display of 1920 x
//                                                1080; OPTIONS ("-preset faster -threads 2") go to both
//                                                encoders
//   RecordBench --record FILE SECONDS [OPTIONS]  (inner) records the display in $DISPLAY with our encoder
//   RecordBench --record-sound FILE SECONDS      (inner) the same with the default sound source
//   RecordBench --record-repeatedly FOLDER SECONDS  (inner) five recordings in turn, with the memory after
//   each

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
// The recordings of the memory check, each this long.
constexpr int RepeatedRecordings = 5;
constexpr int RepeatSeconds = 4;

// The shell's option strings for a 1920 x 1080 primary screen, with sound as Debian's libraries give it.
QString InputOptions(bool ASound)
{
    QString Result =
        QStringLiteral("-f x11grab -grab_x 0 -grab_y 0 -draw_mouse 1 -s %1,%2 -r 25").arg(Width).arg(Height);
    if (ASound)
        Result += QStringLiteral(" -ar 44100 -ac 2 -sample_fmt s16");
    return Result;
}

QString OutputOptions(bool ASound, const QString& AExtraOptions)
{
    QString Result = QStringLiteral(" -c:v libx264 -s %1x%2 -b:v 2000k").arg(Width).arg(Height);
    if (ASound)
        Result += QStringLiteral(" -c:a aac -strict experimental -b:a 128k -ar 44100");
    return Result + u' ' + AExtraOptions;
}

// One recording of the display in $DISPLAY as the shell makes it, until the encoder reports the end of its
// queue; ABeforeStop is called right before the stop. 0 on success.
int RecordOnce(TFFEncoder& AEncoder, const QString& AFileName, int ASeconds, const QString& AExtraOptions,
               bool ASound, const std::function<void()>& ABeforeStop = {})
{
    AEncoder.ClearTasks();
    const int Task = AEncoder.AddTask(ASound ? QStringLiteral("video=0:audio=-1") : QStringLiteral("video=0"),
                                      InputOptions(ASound));
    if (Task < 0 || AEncoder.SetOutput(Task, AFileName, OutputOptions(ASound, AExtraOptions)) < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(AEncoder.GetLastErrMsg()));
        return 1;
    }
    TProgressInfo Last;
    int Result = 0;
    AEncoder.OnProgress = [&](TFFEncoder*, const TProgressInfo& AInfo) { Last = AInfo; };
    AEncoder.OnTerminate = [&](TFFEncoder*, const TTerminateInfo& AInfo) {
        if (AInfo.Exception) {
            std::fprintf(stderr, "%s\n", qPrintable(AInfo.ExceptionMsg));
            Result = 1;
        }
        if (AInfo.TaskIndex < 0)
            QCoreApplication::exit(Result);
    };
    AEncoder.StartTask(1);
    // A coarse timer may fire 5 % early or late.
    QTimer::singleShot(ASeconds * 1000, Qt::PreciseTimer, [&] {
        if (ABeforeStop)
            ABeforeStop();
        AEncoder.Stop(true);
    });
    Result = QCoreApplication::exec();
    AEncoder.OnProgress = nullptr;
    AEncoder.OnTerminate = nullptr;
    std::printf("frame=%lld dup=%lld drop=%lld\n", Last.FrameNumber, Last.Duplicated, Last.Dropped);
    std::fflush(stdout);
    return Result;
}

int RecordWithEncoder(const QString& AFileName, int ASeconds, const QString& AExtraOptions, bool ASound)
{
    TFFEncoder Encoder;
    if (!Encoder.LoadLibraries(QString()))
        return 1;
    return RecordOnce(Encoder, AFileName, ASeconds, AExtraOptions, ASound);
}

// Resident memory of this process in MB.
double ResidentMB()
{
    QFile Statm(QStringLiteral("/proc/self/statm"));
    if (!Statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> Fields = Statm.readAll().simplified().split(' ');
    return Fields.size() > 1 ? Fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024) : 0;
}

// Recordings one after another in one process, as a lesson makes them with the ring: what memory each
// leaves behind after its stop.
int RecordRepeatedly(const QString& AFolder, int ASeconds, int ACount)
{
    TFFEncoder Encoder;
    if (!Encoder.LoadLibraries(QString()))
        return 1;
    const double Before = ResidentMB();
    std::printf("RSS before the first recording MB: %.1f\n", Before);
    double After = Before;
    for (int I = 1; I <= ACount; ++I) {
        double During = 0;
        const QString FileName = QDir(AFolder).filePath(QStringLiteral("repeat%1.mp4").arg(I));
        if (RecordOnce(Encoder, FileName, ASeconds, QString(), false, [&] { During = ResidentMB(); }) != 0)
            return 1;
        QFile::remove(FileName);
        After = ResidentMB();
        std::printf("recording %d: RSS while recording MB: %.1f, after its stop MB: %.1f\n", I, During,
                    After);
    }
    std::printf("RSS growth after %d recordings MB: %.1f (target <= 20)\n", ACount, After - Before);
    return 0;
}

// Something for the encoder to do: a window with changing content that circles over the desktop. It follows
// the clock, not its timer, so that a recorder that leaves it less CPU does not get less motion to encode.
class TMovingWindow : public QWidget {
public:
    TMovingWindow()
    {
        resize(800, 600);
        setWindowFlag(Qt::FramelessWindowHint);
        FClock.start();
        FTimer.callOnTimeout([this] {
            const double Angle = FClock.elapsed() / 1000.0;
            move(560 + int(500 * std::cos(Angle)), 240 + int(200 * std::sin(Angle)));
            update();
        });
        FTimer.start(20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const int Tick = int(FClock.elapsed() / 20);
        QPainter Painter(this);
        QLinearGradient Gradient(0, 0, width(), height());
        Gradient.setColorAt(0, QColor::fromHsv((Tick * 3) % 360, 200, 230));
        Gradient.setColorAt(1, QColor::fromHsv((Tick * 3 + 180) % 360, 200, 120));
        Painter.fillRect(rect(), Gradient);
        Painter.setFont(QFont(QStringLiteral("Sans"), 28));
        for (int Row = 0; Row < 12; ++Row)
            Painter.drawText(20, 50 + Row * 46, QStringLiteral("Lesson %1 - line %2").arg(Tick).arg(Row));
    }

private:
    QElapsedTimer FClock;
    QTimer FTimer;
};

struct TRun {
    double Cpu = 0;
    QString Counts;
    QString Duplicated;
    QString Output;
};

// The ffmpeg tool with the settings of our recording: the screen at 25 frames per second with the cursor,
// libx264 at 2000 kbit/s, fragmented MP4.
QStringList FFmpegArguments(const QString& ADisplay, int ASeconds, const QStringList& AExtra,
                            const QString& AFile)
{
    const QString Arguments =
        QStringLiteral(
            "-hide_banner -nostdin -y -f x11grab -framerate 25 -video_size %1x%2 -draw_mouse 1 -i %3+0,0 "
            "-t %4 -c:v libx264 -b:v 2000k -pix_fmt yuv420p "
            "-movflags +frag_keyframe+empty_moov+delay_moov+default_base_moof -frag_duration 1000000 "
            "-flush_packets 1")
            .arg(Width)
            .arg(Height)
            .arg(ADisplay)
            .arg(ASeconds);
    return Arguments.split(u' ') + AExtra + QStringList{AFile};
}

double ChildrenCpu()
{
    rusage Usage{};
    getrusage(RUSAGE_CHILDREN, &Usage);
    return Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec +
           (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// Runs a recorder while the event loop moves the window; its CPU time and its frame counts.
TRun RunRecorder(const QString& AProgram, const QStringList& AArguments)
{
    QProcess Process;
    QEventLoop Loop;
    QObject::connect(&Process, &QProcess::finished, &Loop, &QEventLoop::quit);
    const double Before = ChildrenCpu();
    Process.start(AProgram, AArguments);
    if (Process.waitForStarted())
        Loop.exec();
    TRun Result;
    Result.Cpu = ChildrenCpu() - Before;
    const QString Output =
        QString::fromLocal8Bit(Process.readAllStandardOutput() + Process.readAllStandardError());
    if (Process.exitCode() != 0)
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(AProgram), qPrintable(Output.right(2000)));
    // ffmpeg writes dup= and drop= only when they are not 0.
    static const QRegularExpression Counts(QStringLiteral("frame=\\s*(\\d+)[^\\n\\r]*"));
    QRegularExpressionMatchIterator Matches = Counts.globalMatch(Output);
    QString Last;
    while (Matches.hasNext())
        Last = Matches.next().captured(0);
    static const QRegularExpression Dup(QStringLiteral("dup=\\s*(\\d+)")),
        Drop(QStringLiteral("drop=\\s*(\\d+)"));
    Result.Duplicated = Dup.match(Last).hasMatch() ? Dup.match(Last).captured(1) : QStringLiteral("0");
    Result.Counts =
        QStringLiteral("frames %1, duplicated %2, dropped %3")
            .arg(Last.section(QRegularExpression(QStringLiteral("[= ]+")), 1, 1))
            .arg(Result.Duplicated)
            .arg(Drop.match(Last).hasMatch() ? Drop.match(Last).captured(1) : QStringLiteral("0"));
    Result.Output = Output;
    return Result;
}

// Threads that spin on every core the process may use, until destroyed.
class TBusyCores {
public:
    TBusyCores()
    {
        cpu_set_t Set;
        CPU_ZERO(&Set);
        const int Cores = sched_getaffinity(0, sizeof Set, &Set) == 0 ? CPU_COUNT(&Set) : 1;
        for (int I = 0; I < Cores; ++I)
            FThreads.emplace_back([this] {
                while (!FStop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~TBusyCores()
    {
        FStop = true;
        for (std::thread& Thread : FThreads)
            Thread.join();
    }
    int Count() const { return int(FThreads.size()); }

private:
    std::atomic<bool> FStop = false;
    std::vector<std::thread> FThreads;
};

// Picture and sound of a recording on a busy machine: where the sound starts and ends against the picture.
void MeasureSoundAndPicture(int ASeconds, const QString& AFolder)
{
    const TSoundServer Server;
    if (!Server.Error().isEmpty()) {
        std::printf("sound-picture gaps not measured: %s\n", qPrintable(Server.Error()));
        return;
    }
    const QString FileName = QDir(AFolder).filePath(QStringLiteral("sound.mp4"));
    TRun Run;
    int Busy = 0;
    {
        const TBusyCores Cores;
        Busy = Cores.Count();
        Run = RunRecorder(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--record-sound"), FileName, QString::number(ASeconds)});
    }
    const TProbedFile Probed = ProbeFile(FileName);
    if (!Probed.Video.Present || !Probed.Audio.Present) {
        std::printf("sound-picture gaps not measured: the recording lacks picture or sound\n");
        return;
    }
    std::printf("%d s with sound while %d threads keep the cores busy: %s; picture %.3f s, sound %.3f s\n",
                ASeconds, Busy, qPrintable(Run.Counts), Probed.Video.Duration, Probed.Audio.Duration);
    // Sound after the picture counts positive; one picture (40 ms) is the most allowed either way.
    std::printf("sound-picture start gap ms: %.1f\n", 1000 * (Probed.Audio.Start - Probed.Video.Start));
    std::printf("sound-picture end gap ms: %.1f\n", 1000 * (Probed.Audio.End() - Probed.Video.End()));
}

// Five recordings in one process: the memory that stays after each stop.
void MeasureMemory(const QString& AFolder)
{
    const TRun Run =
        RunRecorder(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--record-repeatedly"), AFolder, QString::number(RepeatSeconds)});
    for (const QString& Line : Run.Output.split(u'\n')) {
        if (Line.contains(QStringLiteral("RSS")))
            std::printf("%s\n", qPrintable(Line));
    }
    std::fflush(stdout);
}

int Compare(int argc, char** argv, int ASeconds, int ARounds, const QString& AOptions)
{
    // Our encoder's own default preset, given to ffmpeg unless the options name another.
    const QStringList Extra =
        (QStringLiteral("-preset %1 ").arg(QString::fromLatin1(DefaultX264Preset)) + AOptions)
            .split(u' ', Qt::SkipEmptyParts);
    QProcess Server;
    Server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(Width).arg(Height),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!Server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QString Display = u':' + QString::fromLatin1(Server.readLine().trimmed());
    qputenv("DISPLAY", Display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication App(argc, argv);
    TMovingWindow Window;
    Window.show();

    QTemporaryDir Folder;
    double Ours = 0, Theirs = 0;
    for (int Round = 0; Round < ARounds; ++Round) {
        const auto RunOurs = [&] {
            return RunRecorder(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--record"), Folder.filePath(QStringLiteral("ours.mp4")),
                                QString::number(ASeconds), AOptions});
        };
        const auto RunTheirs = [&] {
            return RunRecorder(
                QStringLiteral("ffmpeg"),
                FFmpegArguments(Display, ASeconds, Extra, Folder.filePath(QStringLiteral("theirs.mp4"))));
        };
        // Alternating the order cancels what the machine does differently over time.
        TRun A, B;
        if (Round % 2 == 0) {
            A = RunOurs();
            B = RunTheirs();
        } else {
            B = RunTheirs();
            A = RunOurs();
        }
        std::printf("round %d: ours %.2f s CPU (%s); ffmpeg %.2f s CPU (%s); ratio %.3f\n", Round + 1, A.Cpu,
                    qPrintable(A.Counts), B.Cpu, qPrintable(B.Counts), B.Cpu > 0 ? A.Cpu / B.Cpu : 0.0);
        std::fflush(stdout);
        Ours += A.Cpu;
        Theirs += B.Cpu;
        // The same on a machine whose every core is busy: who keeps up with the screen.
        int Busy = 0;
        {
            const TBusyCores Cores;
            Busy = Cores.Count();
            if (Round % 2 == 0) {
                A = RunOurs();
                B = RunTheirs();
            } else {
                B = RunTheirs();
                A = RunOurs();
            }
        }
        std::printf("round %d under load (%d busy threads): ours %.2f s CPU (%s); ffmpeg %.2f s CPU (%s)\n",
                    Round + 1, Busy, A.Cpu, qPrintable(A.Counts), B.Cpu, qPrintable(B.Counts));
        std::printf("frames duplicated under load: ours %s, ffmpeg %s (target: ours <= ffmpeg)\n",
                    qPrintable(A.Duplicated), qPrintable(B.Duplicated));
        std::fflush(stdout);
    }
    std::printf("%d s at %dx%d, libx264 %s: CPU ratio ours/ffmpeg %.3f (target <= 1.0)\n", ASeconds, Width,
                Height, qPrintable(Extra.join(u' ')), Theirs > 0 ? Ours / Theirs : 0.0);
    std::fflush(stdout);
    MeasureMemory(Folder.path());
    MeasureSoundAndPicture(ASeconds, Folder.path());
    Server.terminate();
    Server.waitForFinished();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray Mode = argc >= 4 ? QByteArray(argv[1]) : QByteArray();
    if (Mode == "--record" || Mode == "--record-sound") {
        QCoreApplication App(argc, argv);
        return RecordWithEncoder(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                                 argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString(),
                                 Mode == "--record-sound");
    }
    if (Mode == "--record-repeatedly") {
        QCoreApplication App(argc, argv);
        return RecordRepeatedly(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), RepeatedRecordings);
    }
    const int Seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const int Rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    return Compare(argc, argv, Seconds, Rounds, argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
}
