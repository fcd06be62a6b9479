#pragma once

#include "FFDecoder.h"
#include "FFProgress.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

struct AVPacket;
class TFFOutput;
class TFFSoundPath;
class TFFVideoPath;

// One recording: an input and its output. When it runs, each source of the input is read on a thread of its
// own, the sound is encoded on its source's thread, and the picture on the thread that runs the task.
class TFFTask {
public:
    TFFTask();
    TFFTask(const TFFTask&) = delete;
    TFFTask& operator=(const TFFTask&) = delete;
    ~TFFTask();

    TFFDecoder& Input() { return FInput; }
    bool SetOutput(const QString& AFileName, const QString& AOptions, QString& AError);
    bool HasOutput() const { return FOutput != nullptr; }

    // Runs the task to its end on the calling thread: an empty text, or why it failed. AProgress is called
    // on that thread about twice a second. The input is opened again for the run and closed after it.
    // A run that recorded no picture (an input without pictures: no sound) removes its file and fails.
    QString Run(const std::function<void(const TFFTaskProgress&)>& AProgress);
    // Asks the task to end after what was captured so far and the picture at the stop; from any thread,
    // also before it runs.
    void Stop();
    // The run failed because it recorded nothing.
    bool NothingRecorded() const { return FNothingRecorded; }

    // Test seam, empty in the product: called on the encoding thread before each captured picture is
    // encoded, so that a test can hold the picture back as a busy machine does.
    static std::function<void()> OnBeforePicture;

private:
    bool Prepare(QString& AError);
    void ReadSource(int ASource, int ALogTask);
    void Encode(const std::function<void(const TFFTaskProgress&)>& AProgress);
    bool Finish(QString& AError);
    void DiscardIfEmpty();
    TFFTaskProgress Progress() const;
    void Fail(const QString& AError);
    void Push(AVPacket* APacket);
    AVPacket* Pop();
    void EndQueue();

    TFFDecoder FInput;
    std::unique_ptr<TFFOutput> FOutput;
    std::unique_ptr<TFFVideoPath> FVideo;
    std::unique_ptr<TFFSoundPath> FSound;
    std::atomic<bool> FStop = false;
    std::atomic<qint64> FStartTime;
    std::atomic<qint64> FPictureEnd = 0;
    qint64 FRunStart = 0;
    bool FNothingRecorded = false;

    // Guards what follows: the captured pictures on their way to the encoder, the readers, the failure.
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<AVPacket*> FQueue;
    bool FQueueEnded = false;
    int FReaders = 0;
    QString FError;
};
