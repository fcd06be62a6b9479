#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

// FFmpeg's log lines, delivered on the thread of the logger (the main thread) whichever thread wrote them.
// While a logger exists, FFmpeg writes nothing to the standard error.
class TFFLogger : public QObject {
public:
    explicit TFFLogger(QObject* AOwner = nullptr);
    ~TFFLogger() override;

    // The most detailed level reported, as FFmpeg counts levels (AV_LOG_INFO, 32, by default).
    int GetLogLevel() const { return FLogLevel; }
    void SetLogLevel(int AValue);

    // A line without its line break; ATaskIndex is the task of the encoder that wrote it, or -1.
    std::function<void(TFFLogger* ASender, int ATaskIndex, int ALogLevel, const QString& ALogMsg)> OnLog;

private:
    std::atomic<int> FLogLevel;
};

// The task whose lines the calling thread writes, while the object lives.
class TFFLogTask {
public:
    explicit TFFLogTask(int ATaskIndex);
    ~TFFLogTask();
    // The calling thread's task, for the threads it starts.
    static int Current();
    TFFLogTask(const TFFLogTask&) = delete;
    TFFLogTask& operator=(const TFFLogTask&) = delete;

private:
    int FPrevious;
};
