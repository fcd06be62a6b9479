// The ring's desktop recording: the Record sector, the encoder's events and the log lines.

#include "MainFrm.h"

#include "FFEncoderProxy.h"
#include "LogFrm.h"
#include "QVApplication.h"
#include "QVFilefn.h"
#include "QVVclUtils.h"
#include "QVWinfn.h"
#include "RecordOptions.h"
#include "VeloraInfos.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>


namespace {

void Log(const QString& AText)
{
    LogForm()->AddLog(AText);
}

// Framed by empty lines, as the recording's own lines are.
void LogFramed(const QString& AText)
{
    Log(QString());
    Log(AText);
    Log(QString());
}

// A message text with one "%s".
QString FormatText(const QString& AFormat, const QString& AText)
{
    return QString(AFormat).replace(QStringLiteral("%s"), AText);
}

void ShowPlainMessage(const QString& AText)
{
    TQVWinfn::MessageBox(0, AText, TQVVclfn::ApplicationTitle(), TQVWinfn::mbOk);
}

// Makes the call once the window's first exposure is painted and on the screen: the exposure is painted
// and flushed while it is handled, and the call is queued behind it.
class TAfterFirstPaint : public QObject {
public:
    TAfterFirstPaint(QWindow* AWindow, std::function<void()> ACall)
        : QObject(AWindow), FCall(std::move(ACall))
    {
        AWindow->installEventFilter(this);
    }

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Expose && static_cast<QWindow*>(AWatched)->isExposed()) {
            AWatched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const std::function<void()> Call = std::move(FCall);
                    deleteLater();
                    Call();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> FCall;
};

} // namespace

void TMainForm::LoadFFmpegWhenPainted()
{
    // FFmpeg and the libraries it needs take longer to map than the rest of the start: the ring comes first.
    new TAfterFirstPaint(windowHandle(), [this] { LoadFFmpeg(); });
}

bool TMainForm::LoadFFmpeg()
{
    if (!FFEncoder) {
        FFEncoder = new TFFEncoderProxy(this);
        FFEncoder->OnProgress = [this](TFFEncoderProxy*, const TProgressInfo& AInfo) {
            FFEncoderProgress(AInfo);
        };
        FFEncoder->OnTerminate = [this](TFFEncoderProxy*, const TTerminateInfo& AInfo) {
            FFEncoderTerminate(AInfo);
        };
        FFEncoder->OnLog = [this](TFFEncoderProxy*, int ATask, int ALevel, const QString& AMsg) {
            FFLoggerLog(ATask, ALevel, AMsg);
        };
    }
    if (FFEncoder->LibrariesLoaded())
        return true;
    if (FFEncoder->LoadLibraries(TQVFilefn::AppPath()))
        return true;
    // The program cannot record without its encoder; it ends the orderly way, releasing its instance block.
    ShowPlainMessage(FFEncoder->GetLastErrMsg());
    TQVApplication::Terminate();
    return false;
}

QString TMainForm::GetAACEncoderName() const
{
    return TRecordOptions::AACEncoderName(
        [this](const QString& AName) { return FFEncoder->EncoderExists(AName); });
}

void TMainForm::ToggleRecording()
{
    // A ring that was never painted has not loaded the encoder yet.
    if (!LoadFFmpeg())
        return;
    if (!Recording) {
        // The last recording's file is still being finished (its own report came, the queue's not yet).
        if (FFEncoder->Running())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        StartRecording();
        QApplication::restoreOverrideCursor();
    } else {
        StopRecording();
    }
    UpdateButtonStates();
}

void TMainForm::StartRecording()
{
    if (Recording)
        return;
    // A listed source that does not open would fail the whole recording: record the picture alone.
    const bool HasSound = FFEncoder->SoundInputCount() > 0 && FFEncoder->CanRecordSound();
    const QString Folder = AppInfo().GetSettingsInfo()->GetRecordSettings()->GetSavePath();
    if (!Folder.isEmpty())
        QDir().mkpath(Folder);
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) {
        QApplication::restoreOverrideCursor();
        TQVVclfn::ShowInfo(this, ResRecordSavePathInvalid);
        return;
    }
    const QString FileName = TRecordOptions::FileName(Folder, QDateTime::currentDateTime());
    const QScreen* Screen = QGuiApplication::primaryScreen();
    const QRect ScreenRect = Screen ? Screen->geometry() : QRect();

    // A recording that cannot start says why, in the log and to the user.
    const auto CannotStart = [this](const QString& ALogText) {
        const QString Reason = FFEncoder->GetLastErrMsg();
        LogFramed(ALogText + Reason);
        QApplication::restoreOverrideCursor();
        TQVVclfn::ShowInfo(this, FormatText(ResRecordCannotStartFmt, Reason));
    };

    FFEncoder->ClearTasks();
    PauseFlag = 0;
    const int Task = FFEncoder->AddTask(TRecordOptions::InputName(HasSound),
                                        TRecordOptions::InputOptions(ScreenRect, HasSound));
    if (Task < 0) {
        CannotStart(QStringLiteral("***File open error: "));
        return;
    }
    Log(QString());
    Log(FFEncoder->GetInputFileInfoText(Task, 0));
    const QString OutputOptions =
        TRecordOptions::OutputOptions(ScreenRect.size(), HasSound, HasSound ? GetAACEncoderName() : QString());
    if (FFEncoder->SetOutput(Task, FileName, OutputOptions) < 0) {
        FFEncoder->RemoveTask(Task);
        CannotStart(QStringLiteral("***Cannot do convert, error: "));
        return;
    }
    LogFramed(QStringLiteral("***Can do convert."));
    FFEncoder->StartTask(1);
    RecordFileName = FileName;
    Recording = true;
}

void TMainForm::StopRecording()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The encoder's threads write the file's end on their own: the ring answers meanwhile, and the
    // termination report, queued to this thread, ends the recording here.
    FFEncoder->Stop(false);
}

void TMainForm::FFEncoderProgress(const TProgressInfo& AInfo)
{
    LogForm()->setWindowTitle(QStringLiteral("Frame number: %1; FPS: %2; Size: %3; Time: %4")
                                  .arg(AInfo.FrameNumber)
                                  .arg(AInfo.FPS)
                                  .arg(AInfo.CurrentSize)
                                  .arg(AInfo.CurrentDuration));
}

void TMainForm::FFEncoderTerminate(const TTerminateInfo& AInfo)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // The shell's results up to 32 are failures: no program for the file, or none could start.
    if (AInfo.TaskIndex < 0 && !RecordFileName.isEmpty() && QFileInfo(RecordFileName).isFile() &&
        TQVVclfn::Confirm(this, ResConfirmPlayRecordedFile) && TQVWinfn::ShellOpen(RecordFileName) <= 32)
        TQVVclfn::ShowInfo(this, FormatText(ResCannotOpenRecordedFileFmt, RecordFileName));
    Recording = false;
    UpdateButtonStates(); // repaints the ring
    if (AInfo.NothingRecorded)
        TQVVclfn::ShowInfo(this, ResRecordNoPicture);
    else if (AInfo.Exception)
        ShowPlainMessage(AInfo.ExceptionMsg);
}

void TMainForm::FFLoggerLog(int ATaskIndex, int ALogLevel, const QString& ALogMsg)
{
    Log(QStringLiteral("#%1.%2: %3").arg(ATaskIndex).arg(ALogLevel).arg(ALogMsg));
}
