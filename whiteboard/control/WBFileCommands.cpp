/*
 * Opens and saves board files, doing the reading or writing on a worker thread. RunExclusive lets
 * one such job run at a time through FBusy, and RunAnswering waits for it while the main thread
 * keeps handling events other than user input. OpenFile builds the new document on the worker and
 * hands it to the host only after reading succeeds; any failure is shown in a message. SaveFile
 * brings regions up to date before writing and lets failures raise. Save and OpenDialog add the
 * file dialogs, and both use one remembered folder.
 */
#include "WBFileCommands.h"

#include "WBFile.h"

#include "QVExceptions.h"
#include "QVStrfn.h"
#include "QVVclUtils.h"
#include "Velorafn.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QWidget>

#include <exception>
#include <thread>

namespace {

// The name under which the open dialog's last folder is kept.
const QString OpenDialogName = QStringLiteral("OpenBoard");

// The hourglass while a board file is read or written; the cursor comes back on every way out.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
    ~TWaitCursor() { Restore(); }

    // Lets the cursor come back early, before a message box; FActive stops the destructor from
    // restoring a second time.
    void Restore()
    {
        if (FActive)
            QApplication::restoreOverrideCursor();
        FActive = false;
    }

private:
    bool FActive = true;
};

// Turns a read fault into the sentence added after the open-failure message; bfDamaged and any
// other value give the damaged text.
const char16_t* FaultText(TBoardFault AFault)
{
    switch (AFault) {
    case bfTooLarge:
        return TWBFileCommands::ResBoardTooLarge;
    case bfNotBoard:
        return TWBFileCommands::ResNotABoard;
    case bfUnreadable:
        return TWBFileCommands::ResBoardUnreadable;
    case bfDamaged:
        break;
    }
    return TWBFileCommands::ResBoardDamaged;
}

} // namespace

bool TWBFileCommands::OpenFile(const QString& AFileName, bool ARemember)
{
    if (FBusy)
        return false;
    TWaitCursor Cursor;
    try {
        std::unique_ptr<TWBFile> Document;
        // The reading and the region update both run on the worker. Document is written there and
        // read here only after the worker has been joined.
        const bool Ran = RunExclusive(
            [&Document, AFileName] {
                Document = TWBFile::ReadBoardFile(AFileName);
                Document->UpdateRegions();
            },
            ResOpeningBoard);
        // Another job was running: the window keeps its document and the name stays unchanged.
        if (!Ran)
            return false;
        FHost->SetDocument(std::move(Document));
    } catch (const std::exception& E) {
        // Restores the cursor before the message box, so the box does not show the hourglass.
        Cursor.Restore();
        TQVVclfn::ShowInfo(FHost->FileOwnerWindow(),
                           TQVStrfn::FormatOne(FHost->OpenFileFailureFmt(), u's', AFileName) +
                               QString::fromUtf16(FaultText(TWBFile::FaultOf(E))));
        return false;
    }
    if (ARemember)
        FFileName = AFileName;
    return true;
}

void TWBFileCommands::RunAnswering(QWidget* AOwner, const std::function<void()>& AWork,
                                   const char16_t* ABusyText)
{
    RunAnswering(AOwner, QString::fromUtf16(ABusyText), AWork);
}

void TWBFileCommands::RunAnswering(QWidget* AOwner, const QString& ABusyText, const std::function<void()>& AWork)
{
    std::exception_ptr Failure;
    QEventLoop Loop;
    // Modal once shown: the window system's close requests wait too.
    QProgressDialog Progress(ABusyText, QString(), 0, 0, AOwner);
    Progress.setWindowModality(Qt::ApplicationModal);
    Progress.setMinimumDuration(SavingShownAfterMs);
    Progress.setValue(0);
    // The worker uses Failure and Loop by reference; they outlive it because Worker.join() comes
    // before this function returns.
    std::thread Worker([&] {
        try {
            AWork();
        } catch (...) {
            Failure = std::current_exception();
        }
        // Queued to the loop, so the quit is handled once exec runs, even when the work ends
        // before exec starts.
        QMetaObject::invokeMethod(&Loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
    Worker.join();
    // What the work raised is raised again on the calling thread.
    if (Failure)
        std::rethrow_exception(Failure);
}

bool TWBFileCommands::RunExclusive(const std::function<void()>& AWork, const char16_t* ABusyText)
{
    if (FBusy)
        return false;
    FBusy = true;
    // FBusy falls back on every way out, including when the work raised.
    const auto Done = qScopeGuard([this] { FBusy = false; });
    RunAnswering(FHost->FileOwnerWindow(), AWork, ABusyText);
    return true;
}

void TWBFileCommands::SaveFile(const QString& AFileName)
{
    if (FBusy)
        throw EInvalidOperation(QStringLiteral("A board file command is running already"));
    const TWaitCursor Cursor;
    const TWBFile* Document = FHost->Document();
    // A paint rebuilds a stale region from its object's points, and a brush rebuilds its points with it:
    // every region is brought up to date first, so that paints while the worker writes change nothing
    // it reads.
    Document->UpdateRegions();
    RunExclusive([Document, AFileName] { Document->WriteBoardFile(AFileName); }, ResSavingBoard);
    // Reached only when the writing did not raise.
    FFileName = AFileName;
}

bool TWBFileCommands::Save()
{
    if (FBusy)
        return false;
    // A remembered name whose file no longer exists makes Save ask for a new name.
    if (!FFileName.isEmpty() && QFileInfo(FFileName).isFile()) {
        SaveFile(FFileName);
        return true;
    }
    TQVSaveDialog Dialog;
    Dialog.Filter = QString::fromUtf16(SaveFilter);
    Dialog.DefaultExt = QString::fromUtf16(DefaultExt);
    // Boards are saved where they are opened from.
    Dialog.InitialDir = TVelorafn::GetDialogFolder(OpenDialogName, QStandardPaths::DocumentsLocation);
    if (!Dialog.Execute(FHost->FileOwnerWindow()))
        return false;
    TVelorafn::SetDialogFolder(OpenDialogName, Dialog.FileName);
    SaveFile(Dialog.FileName);
    return true;
}

void TWBFileCommands::OpenDialog()
{
    TQVOpenDialog Dialog;
    Dialog.Filter = QString::fromUtf16(OpenFilter);
    Dialog.InitialDir = TVelorafn::GetDialogFolder(OpenDialogName, QStandardPaths::DocumentsLocation);
    // While busy, no dialog is shown.
    if (FBusy || !Dialog.Execute(FHost->FileOwnerWindow()))
        return;
    TVelorafn::SetDialogFolder(OpenDialogName, Dialog.FileName);
    OpenFile(Dialog.FileName);
}
