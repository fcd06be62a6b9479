#pragma once

#include "FFModule.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The encoder as the program holds it. FFmpeg with the libraries it needs takes long to map, so the program
// links none of it: LoadLibraries loads the module libvelora-encoder.so from the given folder and makes the
// module's encoder, to which every later call goes. Before that, the calls fail (or do nothing) and
// GetLastErrMsg says so. The module stays loaded for the life of the process.
class TFFEncoderProxy : public QObject {
public:
    explicit TFFEncoderProxy(QObject* AOwner = nullptr);
    // The module's encoder stops with waiting.
    ~TFFEncoderProxy() override;

    bool LibrariesLoaded() const { return FEncoder != nullptr; }
    // False with GetLastErrMsg: the dynamic loader's text when the module or a library it needs cannot be
    // loaded, else what the libraries lack (TFFEncoder::LoadLibraries).
    bool LoadLibraries(const QString& ALibraryPath);
    QString GetLastErrMsg() const;

    void ClearTasks();
    int AddTask(const QString& AInputName, const QString& AInputOptions);
    QString GetInputFileInfoText(int ATaskIndex, int AInputIndex) const;
    int SetOutput(int ATaskIndex, const QString& AFileName, const QString& AOutputOptions);
    void RemoveTask(int ATaskIndex);
    void StartTask(int ATaskCount);
    void Stop(bool AWait);
    bool Running() const;

    int SoundInputCount() const;
    bool CanRecordSound() const;
    bool EncoderExists(const QString& AName) const;

    std::function<void(TFFEncoderProxy* ASender, const TProgressInfo& AInfo)> OnProgress;
    std::function<void(TFFEncoderProxy* ASender, const TTerminateInfo& AInfo)> OnTerminate;
    std::function<void(TFFEncoderProxy* ASender, int ATaskIndex, int ALogLevel, const QString& ALogMsg)>
        OnLog;

private:
    std::unique_ptr<IFFEncoder> FEncoder;
    QString FLastErrMsg;
};
