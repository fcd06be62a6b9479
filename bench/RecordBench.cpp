#include "FFEncoder.h"
#include "FFOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <sys/resource.h>

// Records a full-HD test desktop with a moving window, once with our encoder and once with the ffmpeg
// command-line tool at the same settings, and compares the CPU time of the two recording processes.
//   RecordBench [SECONDS [ROUNDS [OPTIONS]]]     runs the comparison on a private Xvfb display of 1920 x
//   1080;
//                                                OPTIONS ("-preset faster -threads 2") go to both encoders
//   RecordBench --record FILE SECONDS [OPTIONS]  (inner) records the display in $DISPLAY with our encoder

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

int RecordWithEncoder(const QString& AFileName, int ASeconds, const QString& AExtraOptions)
{
    TFFEncoder Encoder;
    if (!Encoder.LoadLibraries(QString()))
        return 1;
    // The shell's option strings for a 1920 x 1080 primary screen without sound.
    const int Task = Encoder.AddTask(
        QStringLiteral("video=0"),
        QStringLiteral("-f x11grab -grab_x 0 -grab_y 0 -draw_mouse 1 -s %1,%2 -r 25").arg(Width).arg(Height));
    if (Task < 0 ||
        Encoder.SetOutput(Task, AFileName,
                          QStringLiteral(" -c:v libx264 -s %1x%2 -b:v 2000k ").arg(Width).arg(Height) +
                              AExtraOptions) < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(Encoder.GetLastErrMsg()));
        return 1;
    }
    TProgressInfo Last;
    int Result = 0;
    Encoder.OnProgress = [&](TFFEncoder*, const TProgressInfo& AInfo) { Last = AInfo; };
    Encoder.OnTerminate = [&](TFFEncoder*, const TTerminateInfo& AInfo) {
        if (AInfo.Exception) {
            std::fprintf(stderr, "%s\n", qPrintable(AInfo.ExceptionMsg));
            Result = 1;
        }
        if (AInfo.TaskIndex < 0)
            QCoreApplication::exit(Result);
    };
    Encoder.StartTask(1);
    // A coarse timer may fire 5 % early or late.
    QTimer::singleShot(ASeconds * 1000, Qt::PreciseTimer, [&] { Encoder.Stop(true); });
    Result = QCoreApplication::exec();
    std::printf("frame=%lld dup=%lld drop=%lld\n", Last.FrameNumber, Last.Duplicated, Last.Dropped);
    return Result;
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
    Result.Counts =
        QStringLiteral("frames %1, duplicated %2, dropped %3")
            .arg(Last.section(QRegularExpression(QStringLiteral("[= ]+")), 1, 1))
            .arg(Dup.match(Last).hasMatch() ? Dup.match(Last).captured(1) : QStringLiteral("0"))
            .arg(Drop.match(Last).hasMatch() ? Drop.match(Last).captured(1) : QStringLiteral("0"));
    return Result;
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
    }
    std::printf("%d s at %dx%d, libx264 %s: CPU ratio ours/ffmpeg %.3f (target <= 1.0)\n", ASeconds, Width,
                Height, qPrintable(Extra.join(u' ')), Theirs > 0 ? Ours / Theirs : 0.0);
    Server.terminate();
    Server.waitForFinished();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--record") {
        QCoreApplication App(argc, argv);
        return RecordWithEncoder(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                                 argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    }
    const int Seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const int Rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    return Compare(argc, argv, Seconds, Rounds, argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
}
