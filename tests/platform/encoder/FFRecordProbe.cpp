#include "FFEncoder.h"

#include <QCoreApplication>

#include <cstdio>

// Records for the kill test: FFRecordProbe FILE INPUTNAME INPUTOPTIONS OUTPUTOPTIONS. Prints "frames N" with
// each progress report and records until it is killed (or its recording fails: exit code 1).
int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    QCoreApplication App(argc, argv);
    TFFEncoder Encoder;
    if (!Encoder.LoadLibraries(QCoreApplication::applicationDirPath()))
        return 1;
    const int Task = Encoder.AddTask(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (Task < 0 ||
        Encoder.SetOutput(Task, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[4])) < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(Encoder.GetLastErrMsg()));
        return 1;
    }
    Encoder.OnProgress = [](TFFEncoder*, const TProgressInfo& AInfo) {
        std::printf("frames %lld\n", AInfo.FrameNumber);
        std::fflush(stdout);
    };
    Encoder.OnTerminate = [](TFFEncoder*, const TTerminateInfo& AInfo) {
        if (AInfo.Exception)
            std::fprintf(stderr, "%s\n", qPrintable(AInfo.ExceptionMsg));
        QCoreApplication::exit(1);
    };
    Encoder.StartTask(1);
    return App.exec();
}
