#include "FFLogger.h"

#include <QList>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <mutex>

namespace {

std::mutex& Lock()
{
    static std::mutex Instance;
    return Instance;
}

// Guarded by Lock(); a logger leaves the list before it dies, so the list never holds a dead one.
QList<TFFLogger*>& Loggers()
{
    static QList<TFFLogger*> Instance;
    return Instance;
}

std::atomic<int> MaxLevel = AV_LOG_QUIET;
thread_local int CurrentTask = -1;

void UpdateMaxLevel()
{
    int Level = AV_LOG_QUIET;
    for (const TFFLogger* Logger : Loggers())
        Level = std::max(Level, Logger->GetLogLevel());
    MaxLevel = Level;
}

void DeliverLine(int ATaskIndex, int ALevel, const QString& AText)
{
    std::lock_guard Guard(Lock());
    for (TFFLogger* Logger : Loggers()) {
        if (ALevel > Logger->GetLogLevel())
            continue;
        // Queued even on the logger's own thread: a handler never runs inside an FFmpeg call.
        QMetaObject::invokeMethod(
            Logger,
            [Logger, ATaskIndex, ALevel, AText] {
                if (Logger->OnLog)
                    Logger->OnLog(Logger, ATaskIndex, ALevel, AText);
            },
            Qt::QueuedConnection);
    }
}

void LogCallback(void* AContext, int ALevel, const char* AFormat, va_list AArguments)
{
    if (ALevel > MaxLevel)
        return;
    // FFmpeg writes a line in pieces; each thread gathers its own until the line break.
    thread_local QByteArray Pending;
    thread_local int PrintPrefix = 1;
    char Piece[2048];
    av_log_format_line2(AContext, ALevel, AFormat, AArguments, Piece, sizeof Piece, &PrintPrefix);
    Pending += Piece;
    qsizetype End;
    while ((End = Pending.indexOf('\n')) >= 0) {
        const QString Line = QString::fromUtf8(Pending.constData(), End);
        Pending.remove(0, End + 1);
        DeliverLine(CurrentTask, ALevel, Line);
    }
}

} // namespace

TFFLogger::TFFLogger(QObject* AOwner) : QObject(AOwner), FLogLevel(AV_LOG_INFO)
{
    std::lock_guard Guard(Lock());
    if (Loggers().isEmpty())
        av_log_set_callback(LogCallback);
    Loggers() << this;
    UpdateMaxLevel();
}

TFFLogger::~TFFLogger()
{
    std::lock_guard Guard(Lock());
    Loggers().removeOne(this);
    UpdateMaxLevel();
    if (Loggers().isEmpty())
        av_log_set_callback(av_log_default_callback);
}

void TFFLogger::SetLogLevel(int AValue)
{
    std::lock_guard Guard(Lock());
    FLogLevel = AValue;
    UpdateMaxLevel();
}

TFFLogTask::TFFLogTask(int ATaskIndex) : FPrevious(CurrentTask)
{
    CurrentTask = ATaskIndex;
}

TFFLogTask::~TFFLogTask()
{
    CurrentTask = FPrevious;
}

int TFFLogTask::Current()
{
    return CurrentTask;
}
