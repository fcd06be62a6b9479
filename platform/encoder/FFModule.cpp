// The entry of the module libvelora-encoder.so: the encoder and its logger behind the interface that the
// program loads at run time.

#include "FFModule.h"

#include "FFDecoder.h"
#include "FFDevices.h"
#include "FFEncoder.h"
#include "FFLogger.h"

#include <type_traits>

namespace {

// Adapts TFFEncoder and TFFLogger to the interface: both are members, and their handlers that
// carry a sender are turned into the interface's handlers without one.
class TFFModuleEncoder : public IFFEncoder {
public:
    TFFModuleEncoder()
    {
        // Each lambda tests the interface's handler at every report, so the program may set
        // OnProgress, OnTerminate and OnLog after the object is made.
        FEncoder.OnProgress = [this](TFFEncoder*, const TProgressInfo& AInfo) {
            if (OnProgress)
                OnProgress(AInfo);
        };
        FEncoder.OnTerminate = [this](TFFEncoder*, const TTerminateInfo& AInfo) {
            if (OnTerminate)
                OnTerminate(AInfo);
        };
        FLogger.OnLog = [this](TFFLogger*, int ATaskIndex, int ALogLevel, const QString& ALogMsg) {
            if (OnLog)
                OnLog(ATaskIndex, ALogLevel, ALogMsg);
        };
    }

    bool LoadLibraries(const QString& ALibraryPath) override { return FEncoder.LoadLibraries(ALibraryPath); }
    QString GetLastErrMsg() const override { return FEncoder.GetLastErrMsg(); }
    void ClearTasks() override { FEncoder.ClearTasks(); }
    int AddTask(const QString& AInputName, const QString& AInputOptions) override
    {
        return FEncoder.AddTask(AInputName, AInputOptions);
    }
    QString GetInputFileInfoText(int ATaskIndex, int AInputIndex) const override
    {
        // A wrong task or input index gives a null decoder and so an empty text.
        const TFFDecoder* Input = FEncoder.GetInputDecoder(ATaskIndex, AInputIndex);
        return Input ? Input->GetFileInfoText() : QString();
    }
    int SetOutput(int ATaskIndex, const QString& AFileName, const QString& AOutputOptions) override
    {
        return FEncoder.SetOutput(ATaskIndex, AFileName, AOutputOptions);
    }
    void RemoveTask(int ATaskIndex) override { FEncoder.RemoveTask(ATaskIndex); }
    void StartTask(int ATaskCount) override { FEncoder.StartTask(ATaskCount); }
    void Stop(bool AWait) override { FEncoder.Stop(AWait); }
    bool Running() const override { return FEncoder.Running(); }

    // The global-scope qualifier calls the free functions of FFDevices rather than these members
    // of the same name.
    int SoundInputCount() const override { return ::SoundInputCount(); }
    bool CanRecordSound() const override { return ::CanRecordSound(); }
    bool EncoderExists(const QString& AName) const override { return ::EncoderExists(AName); }

private:
    // The logger outlives the encoder, whose workers may still write lines while it stops.
    TFFLogger FLogger;
    // Declared after FLogger, so the logger already takes FFmpeg's lines when the encoder is
    // built.
    TFFEncoder FEncoder;
};

} // namespace

// C linkage keeps the name plain for dlsym; the caller owns the returned object and deletes it
// through IFFEncoder's virtual destructor.
extern "C" Q_DECL_EXPORT IFFEncoder* VeloraNewFFEncoder()
{
    return new TFFModuleEncoder;
}
// Checks at compile time that the entry's type is the one the loader casts dlsym's result to, so a
// changed signature fails the build.
static_assert(std::is_same_v<decltype(&VeloraNewFFEncoder), TFFModuleEntry>);
