#pragma once

#include "CaptureTypes.h"
#include "V4L2Sys.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class TMjpegDecoder;

struct TV4L2DeviceInfo {
    QString Path;
    // The driver's card text.
    QString Name;
};

// The nodes that capture video and stream it, in node order.
std::vector<TV4L2DeviceInfo> ScanV4L2Devices(IV4L2Sys& ASys);

// Frame sizes offered for a stepwise or continuous range: the common ones that it holds.
const std::vector<std::pair<int, int>>& CommonFrameSizes();

// A V4L2 capture node, streamed through memory-mapped buffers on a thread of its own.
class TV4L2Device : public ICaptureDevice {
public:
    TV4L2Device(IV4L2Sys& ASys, TV4L2DeviceInfo AInfo);
    ~TV4L2Device() override;

    QString Name() const override { return FInfo.Name; }
    std::vector<TCaptureFormat> Formats() override;
    bool Start(const TCaptureFormat& AFormat, TFrameSink ASink, std::function<void()> AOnLost) override;
    TCaptureFormat ConnectedFormat() const override { return FConnected; }
    void Stop() override;
    QString LastError() const override { return FLastError; }
    std::uint64_t DeliveredFrames() const override { return FDelivered; }
    std::uint64_t DroppedFrames() const override { return FDropped; }

    bool GetBrightnessRange(int& AMin, int& AMax, int& AStep) override;
    bool GetBrightness(int& AValue) override;
    bool SetBrightness(int AValue) override;

    static constexpr unsigned BufferCount = 4;

private:
    struct TBuffer {
        void* Address = nullptr;
        std::size_t Length = 0;
    };

    bool Fail(const QString& AWhat, int AError);
    bool SetupBuffers();
    void ReleaseStream();
    void Run();
    // True when the frame reached the sink, which then holds it until the next one.
    bool Deliver(const TBuffer& ABuffer, std::size_t ABytesUsed);
    bool Requeue(std::uint32_t AIndex);
    // Off and on again, the buffers queued anew but for the one the sink holds.
    bool RestartStream();
    // The descriptor for a control call: the stream's, else one opened for the call (closed by the caller
    // through CloseControl).
    int ControlFd();
    void CloseControl(int AFd);

    IV4L2Sys& FSys;
    TV4L2DeviceInfo FInfo;
    int FFd = -1;
    std::vector<TBuffer> FBuffers;
    std::thread FThread;
    std::atomic<bool> FStopping{false};
    TCaptureFormat FConnected;
    TCapturePixelFormat FPixelFormat = cpfNone;
    int FBytesPerLine = 0;
    TFrameSink FSink;
    std::function<void()> FOnLost;
    std::unique_ptr<TMjpegDecoder> FDecoder;
    std::atomic<std::uint64_t> FDelivered{0};
    std::atomic<std::uint64_t> FDropped{0};
    // The buffer whose frame the sink holds; -1 for none (or when the decoder holds the picture).
    int FHeld = -1;
    std::uint32_t FLastSequence = 0;
    bool FHaveSequence = false;
    QString FLastError;
};
