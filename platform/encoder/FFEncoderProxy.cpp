/*
 * Loads the encoder module with the dynamic loader, makes its encoder through the exported entry
 * function, and forwards every later call to it. Until LoadLibraries succeeds FEncoder is null, so
 * each forwarder returns its failure value (-1, false, 0 or an empty text) or does nothing, and
 * GetLastErrMsg gives the stored text. The module's reports are rewrapped so that the proxy's
 * handlers receive the proxy as sender.
 */
#include "FFEncoderProxy.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace {

const QString NotLoaded = QStringLiteral("The encoder's libraries are not loaded");

} // namespace

// FLastErrMsg starts as NotLoaded, so GetLastErrMsg explains failing calls even before any load
// was tried.
TFFEncoderProxy::TFFEncoderProxy(QObject* AOwner) : QObject(AOwner), FLastErrMsg(NotLoaded) {}

TFFEncoderProxy::~TFFEncoderProxy() = default;

bool TFFEncoderProxy::LoadLibraries(const QString& ALibraryPath)
{
    // After a success a second call changes nothing, even when it names another folder.
    if (FEncoder)
        return true;
    const QByteArray FileName =
        QFile::encodeName(QDir(ALibraryPath).absoluteFilePath(QString::fromLatin1(FFModuleFileName)));
    // Every symbol now, so that a library that does not fit fails here and not in the middle of a recording.
    // The module is never unloaded: its threads and FFmpeg's registrations live as long as the process.
    void* Module = dlopen(FileName.constData(), RTLD_NOW | RTLD_LOCAL);
    // dlerror gives the loader's own text, such as a missing module or a missing library that the
    // module needs.
    if (!Module) {
        FLastErrMsg = QString::fromLocal8Bit(dlerror());
        return false;
    }
    const auto Entry = reinterpret_cast<TFFModuleEntry>(dlsym(Module, FFModuleEntryName));
    if (!Entry) {
        FLastErrMsg = QString::fromLocal8Bit(dlerror());
        // Only a module without its entry is unloaded; once the entry has run, the module stays
        // loaded even when the check below fails.
        dlclose(Module);
        return false;
    }
    std::unique_ptr<IFFEncoder> Encoder(Entry());
    // The encoder's own check of the libraries; its text goes into FLastErrMsg because FEncoder
    // stays null and GetLastErrMsg reads FLastErrMsg then.
    if (!Encoder->LoadLibraries(ALibraryPath)) {
        FLastErrMsg = Encoder->GetLastErrMsg();
        return false;
    }
    // The lambdas capture this and test the proxy's handler at each report, so OnProgress,
    // OnTerminate and OnLog may be set or changed after loading.
    Encoder->OnProgress = [this](const TProgressInfo& AInfo) {
        if (OnProgress)
            OnProgress(this, AInfo);
    };
    Encoder->OnTerminate = [this](const TTerminateInfo& AInfo) {
        if (OnTerminate)
            OnTerminate(this, AInfo);
    };
    Encoder->OnLog = [this](int ATaskIndex, int ALogLevel, const QString& ALogMsg) {
        if (OnLog)
            OnLog(this, ATaskIndex, ALogLevel, ALogMsg);
    };
    // Only an encoder that passed every step is kept, so LibrariesLoaded is true only after a full
    // success.
    FEncoder = std::move(Encoder);
    return true;
}

QString TFFEncoderProxy::GetLastErrMsg() const
{
    // Once loaded, the encoder holds the last error.
    return FEncoder ? FEncoder->GetLastErrMsg() : FLastErrMsg;
}

void TFFEncoderProxy::ClearTasks()
{
    if (FEncoder)
        FEncoder->ClearTasks();
}

int TFFEncoderProxy::AddTask(const QString& AInputName, const QString& AInputOptions)
{
    return FEncoder ? FEncoder->AddTask(AInputName, AInputOptions) : -1;
}

QString TFFEncoderProxy::GetInputFileInfoText(int ATaskIndex, int AInputIndex) const
{
    return FEncoder ? FEncoder->GetInputFileInfoText(ATaskIndex, AInputIndex) : QString();
}

int TFFEncoderProxy::SetOutput(int ATaskIndex, const QString& AFileName, const QString& AOutputOptions)
{
    return FEncoder ? FEncoder->SetOutput(ATaskIndex, AFileName, AOutputOptions) : -1;
}

void TFFEncoderProxy::RemoveTask(int ATaskIndex)
{
    if (FEncoder)
        FEncoder->RemoveTask(ATaskIndex);
}

void TFFEncoderProxy::StartTask(int ATaskCount)
{
    if (FEncoder)
        FEncoder->StartTask(ATaskCount);
}

void TFFEncoderProxy::Stop(bool AWait)
{
    if (FEncoder)
        FEncoder->Stop(AWait);
}

bool TFFEncoderProxy::Running() const
{
    return FEncoder && FEncoder->Running();
}

// Before loading, no sound inputs are reported and none can be recorded.
int TFFEncoderProxy::SoundInputCount() const
{
    return FEncoder ? FEncoder->SoundInputCount() : 0;
}

bool TFFEncoderProxy::CanRecordSound() const
{
    return FEncoder && FEncoder->CanRecordSound();
}

bool TFFEncoderProxy::EncoderExists(const QString& AName) const
{
    return FEncoder && FEncoder->EncoderExists(AName);
}
