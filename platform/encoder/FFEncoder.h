#pragma once

#include "FFProgress.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TFFDecoder;
class TFFTask;

// A progress report of a running task.
struct TProgressInfo : TFFTaskProgress {
    int TaskIndex = 0;
};

// The report at the end of a task (its index), and at the end of the whole queue (index -1, no exception).
struct TTerminateInfo {
    int TaskIndex = -1;
    bool Exception = false;
    QString ExceptionMsg;
    // The exception is that the task recorded no picture (an input without pictures: no sound); its file
    // was removed.
    bool NothingRecorded = false;
};

// The encoder component: a queue of tasks, each an input (screen and sound, or a file or device) recorded
// to an output file through the FFmpeg libraries on threads of its own. Its reports are delivered on the
// thread the encoder lives on (the main thread) as queued calls, never inside a call of the encoder, so a
// handler may call back into it; reports still queued when the encoder dies are dropped.
class TFFEncoder : public QObject {
public:
    explicit TFFEncoder(QObject* AOwner = nullptr);
    // Stops the queue with waiting.
    ~TFFEncoder() override;

    // The libraries are linked into the program: loading checks that they have the screen input, the H.264
    // encoder and the MP4 muxer, and makes the capture devices known. The folder is not used.
    bool LibrariesLoaded() const;
    bool LoadLibraries(const QString& ALibraryPath);
    // Why the last call that could fail failed.
    QString GetLastErrMsg() const { return FLastErrMsg; }

    // Only while the queue is not running; the outputs of tasks that never ran are removed.
    void ClearTasks();
    // Opens the input, options in FFmpeg's command-line syntax (see TFFDecoder); the task's index, or -1.
    int AddTask(const QString& AInputName, const QString& AInputOptions);
    // The task's input (AInputIndex 0; a task has one); null for a wrong index.
    TFFDecoder* GetInputDecoder(int ATaskIndex, int AInputIndex) const;
    // Sets the task's output (see TFFOutput) and creates the file: 0, or -1.
    int SetOutput(int ATaskIndex, const QString& AFileName, const QString& AOutputOptions);
    void RemoveTask(int ATaskIndex);
    // Runs the tasks that have an output, ATaskCount of them side by side.
    void StartTask(int ATaskCount);
    // Asks the running tasks to end after what they captured and the picture at the stop, and drops those
    // not started. With AWait, returns when they have written their files; their reports follow as queued
    // calls.
    void Stop(bool AWait);
    bool Running() const { return FRunning > 0; }

    std::function<void(TFFEncoder* ASender, const TProgressInfo& AInfo)> OnProgress;
    std::function<void(TFFEncoder* ASender, const TTerminateInfo& AInfo)> OnTerminate;

private:
    TFFTask* Task(int AIndex) const;
    // The next task of the queue that has an output, -1 when none is left or the queue stops.
    int TakeTask();
    void RunTasks(int AFirst);
    void Report(const TTerminateInfo& AInfo);
    void JoinWorkers();

    QString FLastErrMsg;
    std::vector<std::unique_ptr<TFFTask>> FTasks;
    std::vector<std::thread> FWorkers;
    // Guards the queue's position while the workers take tasks.
    std::mutex FLock;
    size_t FNextTask = 0;
    std::atomic<int> FRunning = 0;
    std::atomic<bool> FStopping = false;
};
