/*
 * Test double for ICaptureDevice that streams nothing: the frame sink and the second callback are
 * ignored. Start counts its calls, records the asked format and returns StartResult;
 * ConnectedFormat then reports Connect once its width is set, and otherwise the asked format. The
 * brightness calls read or write Brightness and all answer HasBrightness.
 */
#pragma once

#include "CaptureTypes.h"

#include <vector>

// A device with the given formats that starts or refuses as told; it streams nothing.
class TFakeCaptureDevice : public ICaptureDevice {
public:
    TFakeCaptureDevice(QString AName, std::vector<TCaptureFormat> AFormats) : FName(std::move(AName)), FFormats(std::move(AFormats)) {}

    bool StartResult = true;
    bool HasBrightness = true;
    int Brightness = 5;
    int Starts = 0;
    TCaptureFormat Asked;
    // What the driver connects: the asked format unless set.
    TCaptureFormat Connect;

    QString Name() const override { return FName; }
    std::vector<TCaptureFormat> Formats() override { return FFormats; }
    bool Start(const TCaptureFormat& AFormat, TFrameSink, std::function<void()>) override
    {
        ++Starts;
        Asked = AFormat;
        return StartResult;
    }
    // A zero Connect.Width counts as unset.
    TCaptureFormat ConnectedFormat() const override { return Connect.Width ? Connect : Asked; }
    void Stop() override {}
    QString LastError() const override { return {}; }
    std::uint64_t DeliveredFrames() const override { return 0; }
    std::uint64_t DroppedFrames() const override { return 0; }
    bool GetBrightnessRange(int& AMin, int& AMax, int& AStep) override
    {
        // The range is filled in even when HasBrightness makes the call fail.
        AMin = -10, AMax = 10, AStep = 2;
        return HasBrightness;
    }
    bool GetBrightness(int& AValue) override
    {
        AValue = Brightness;
        return HasBrightness;
    }
    bool SetBrightness(int AValue) override
    {
        // The value is stored even when the call reports failure.
        Brightness = AValue;
        return HasBrightness;
    }

private:
    QString FName;
    std::vector<TCaptureFormat> FFormats;
};
