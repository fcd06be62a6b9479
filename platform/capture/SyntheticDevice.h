#pragma once

#include "CaptureTypes.h"

#include <atomic>
#include <thread>
#include <vector>

// A YUYV camera made of a moving pattern: bars that slide one way and a square that runs the other, so a
// turned or mirrored picture shows it. It streams on a thread of its own at its frame rate (0: as fast as
// frames are taken).
class TSyntheticDevice : public ICaptureDevice {
public:
    TSyntheticDevice(int AWidth, int AHeight, int AFramesPerSecond = 30);
    ~TSyntheticDevice() override;

    // The size from VELORA_SYNTHETIC_CAMERA ("1280x720"); false when it is not set or not a size.
    static bool SizeFromEnvironment(int& AWidth, int& AHeight);
    // Frame ANumber of the pattern, made in AStore (sized to fit) and lent by the frame given back.
    static TCaptureFrame PatternFrame(int AWidth, int AHeight, std::uint64_t ANumber, int ABrightness,
                                      std::vector<std::uint8_t>& AStore);

    QString Name() const override;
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

private:
    // Frame ANumber of the pattern into AFrame (2 x width x height bytes).
    static void MakeFrame(int AWidth, int AHeight, std::uint64_t ANumber, int ABrightness, std::uint8_t* AFrame);
    void Run(TFrameSink ASink);

    int FWidth;
    int FHeight;
    int FFramesPerSecond;
    TCaptureFormat FConnected;
    std::thread FThread;
    std::atomic<bool> FStopping{false};
    std::atomic<int> FBrightness{128};
    std::atomic<std::uint64_t> FDelivered{0};
    std::atomic<std::uint64_t> FDropped{0};
    QString FLastError;
};
