#pragma once

// Only the report types of the encoder's header; the program links nothing of it.
#include "FFEncoder.h"

#include <QString>

#include <functional>

// The encoder with its logger and sound-source queries, as the module libvelora-encoder.so offers them. The
// module holds everything that calls FFmpeg; the program loads it at run time (TFFEncoderProxy), so this
// interface names nothing of FFmpeg. The members do what TFFEncoder's, TFFLogger's and FFDevices' do.
class IFFEncoder {
public:
    virtual ~IFFEncoder() = default;

    virtual bool LoadLibraries(const QString& ALibraryPath) = 0;
    virtual QString GetLastErrMsg() const = 0;
    virtual void ClearTasks() = 0;
    virtual int AddTask(const QString& AInputName, const QString& AInputOptions) = 0;
    // The description of the task's input (TFFDecoder::GetFileInfoText); empty when there is no such input.
    virtual QString GetInputFileInfoText(int ATaskIndex, int AInputIndex) const = 0;
    virtual int SetOutput(int ATaskIndex, const QString& AFileName, const QString& AOutputOptions) = 0;
    virtual void RemoveTask(int ATaskIndex) = 0;
    virtual void StartTask(int ATaskCount) = 0;
    virtual void Stop(bool AWait) = 0;
    virtual bool Running() const = 0;

    virtual int SoundInputCount() const = 0;
    virtual bool CanRecordSound() const = 0;
    virtual bool EncoderExists(const QString& AName) const = 0;

    // The encoder's and the logger's reports, on the thread that made the encoder.
    std::function<void(const TProgressInfo& AInfo)> OnProgress;
    std::function<void(const TTerminateInfo& AInfo)> OnTerminate;
    std::function<void(int ATaskIndex, int ALogLevel, const QString& ALogMsg)> OnLog;
};

// The module's file and its one exported function, which makes a new encoder that the caller owns.
inline constexpr char FFModuleFileName[] = "libvelora-encoder.so";
inline constexpr char FFModuleEntryName[] = "VeloraNewFFEncoder";
using TFFModuleEntry = IFFEncoder* (*)();
