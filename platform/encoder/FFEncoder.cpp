#include "FFEncoder.h"

#include "FFDevices.h"
#include "FFLogger.h"
#include "FFTask.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <malloc.h>

namespace {

std::atomic<bool> Loaded = false;

} // namespace

TFFEncoder::TFFEncoder(QObject* AOwner) : QObject(AOwner) {}

TFFEncoder::~TFFEncoder()
{
    Stop(true);
}

bool TFFEncoder::LibrariesLoaded() const
{
    return Loaded;
}

bool TFFEncoder::LoadLibraries(const QString& ALibraryPath)
{
    Q_UNUSED(ALibraryPath)
    RegisterFFDevices();
    if (!av_find_input_format("x11grab"))
        FLastErrMsg = QStringLiteral("The FFmpeg libraries have no x11grab screen input");
    else if (!avcodec_find_encoder_by_name("libx264"))
        FLastErrMsg = QStringLiteral("The FFmpeg libraries have no libx264 encoder");
    else if (!av_guess_format("mp4", nullptr, nullptr))
        FLastErrMsg = QStringLiteral("The FFmpeg libraries have no MP4 muxer");
    else
        Loaded = true;
    return Loaded;
}

TFFTask* TFFEncoder::Task(int AIndex) const
{
    return AIndex >= 0 && size_t(AIndex) < FTasks.size() ? FTasks[AIndex].get() : nullptr;
}

void TFFEncoder::ClearTasks()
{
    if (Running())
        return;
    JoinWorkers();
    FTasks.clear();
    FNextTask = 0;
}

int TFFEncoder::AddTask(const QString& AInputName, const QString& AInputOptions)
{
    if (Running()) {
        FLastErrMsg = QStringLiteral("The encoder is running");
        return -1;
    }
    const int Index = int(FTasks.size());
    const TFFLogTask LogTask(Index);
    auto NewTask = std::make_unique<TFFTask>();
    if (!NewTask->Input().Open(AInputName, AInputOptions, FLastErrMsg))
        return -1;
    // The devices are opened again when the task starts, so that it begins with fresh pictures and sound.
    NewTask->Input().Close();
    FTasks.push_back(std::move(NewTask));
    return Index;
}

TFFDecoder* TFFEncoder::GetInputDecoder(int ATaskIndex, int AInputIndex) const
{
    TFFTask* Found = Task(ATaskIndex);
    return Found && AInputIndex == 0 ? &Found->Input() : nullptr;
}

int TFFEncoder::SetOutput(int ATaskIndex, const QString& AFileName, const QString& AOutputOptions)
{
    TFFTask* Found = Task(ATaskIndex);
    if (!Found || Running()) {
        FLastErrMsg =
            Found ? QStringLiteral("The encoder is running") : QStringLiteral("No task %1").arg(ATaskIndex);
        return -1;
    }
    const TFFLogTask LogTask(ATaskIndex);
    return Found->SetOutput(AFileName, AOutputOptions, FLastErrMsg) ? 0 : -1;
}

void TFFEncoder::RemoveTask(int ATaskIndex)
{
    if (Task(ATaskIndex) && !Running())
        FTasks[ATaskIndex].reset();
}

void TFFEncoder::StartTask(int ATaskCount)
{
    if (Running())
        return;
    JoinWorkers();
    FStopping = false;
    const int Count = std::max(1, ATaskCount);
    FRunning = Count;
    // The first tasks are taken here, not by the workers, so that a stop before a worker begins still
    // finds its task started.
    std::vector<int> First(Count);
    for (int& Index : First)
        Index = TakeTask();
    for (int Index : First)
        FWorkers.emplace_back(&TFFEncoder::RunTasks, this, Index);
}

void TFFEncoder::Stop(bool AWait)
{
    {
        std::lock_guard Guard(FLock);
        FStopping = true;
        FNextTask = FTasks.size();
    }
    // A started task that has not begun yet records only the picture at the stop.
    for (const std::unique_ptr<TFFTask>& Each : FTasks) {
        if (Each)
            Each->Stop();
    }
    if (AWait)
        JoinWorkers();
}

void TFFEncoder::JoinWorkers()
{
    for (std::thread& Worker : FWorkers)
        Worker.join();
    FWorkers.clear();
}

int TFFEncoder::TakeTask()
{
    std::lock_guard Guard(FLock);
    while (!FStopping && FNextTask < FTasks.size()) {
        const int Index = int(FNextTask++);
        if (FTasks[Index] && FTasks[Index]->HasOutput())
            return Index;
    }
    return -1;
}

void TFFEncoder::RunTasks(int AFirst)
{
    for (int Index = AFirst; Index >= 0; Index = TakeTask()) {
        TFFTask* Next = FTasks[Index].get();
        const TFFLogTask LogTask(Index);
        const QString Error = Next->Run([this, Index](const TFFTaskProgress& AProgress) {
            TProgressInfo Info;
            static_cast<TFFTaskProgress&>(Info) = AProgress;
            Info.TaskIndex = Index;
            QMetaObject::invokeMethod(
                this,
                [this, Info] {
                    if (OnProgress)
                        OnProgress(this, Info);
                },
                Qt::QueuedConnection);
        });
        Report({Index, !Error.isEmpty(), Error, Next->NothingRecorded()});
    }
    // The last worker out reports the end of the queue, after every task's own report.
    std::lock_guard Guard(FLock);
    if (--FRunning > 0)
        return;
    // The encoders' threads each freed their pictures into an allocator arena of their own, where the pages
    // stay; a recording after the next would take fresh ones again.
    malloc_trim(0);
    Report({-1, false, {}});
}

void TFFEncoder::Report(const TTerminateInfo& AInfo)
{
    // The encoder outlives its workers (its destructor joins them), so the queued call has a live receiver;
    // one still queued when the encoder dies is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, AInfo] {
            if (OnTerminate)
                OnTerminate(this, AInfo);
        },
        Qt::QueuedConnection);
}
