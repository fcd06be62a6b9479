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

    void Restore()
    {
        if (FActive)
            QApplication::restoreOverrideCursor();
        FActive = false;
    }

private:
    bool FActive = true;
};

} // namespace

bool TWBFileCommands::OpenFile(const QString& AFileName)
{
    TWaitCursor Cursor;
    try {
        FHost->SetDocument(TWBFile::ReadBoardFile(AFileName));
    } catch (const std::exception&) {
        Cursor.Restore();
        TQVVclfn::ShowInfo(FHost->FileOwnerWindow(),
                           TQVStrfn::FormatOne(FHost->OpenFileFailureFmt(), u's', AFileName));
        return false;
    }
    FFileName = AFileName;
    return true;
}

void TWBFileCommands::RunAnswering(QWidget* AOwner, const std::function<void()>& AWork)
{
    RunAnswering(AOwner, QString::fromUtf16(ResSavingBoard), AWork);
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
    std::thread Worker([&] {
        try {
            AWork();
        } catch (...) {
            Failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&Loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
    Worker.join();
    if (Failure)
        std::rethrow_exception(Failure);
}

void TWBFileCommands::SaveFile(const QString& AFileName)
{
    const TWaitCursor Cursor;
    const TWBFile* Document = FHost->Document();
    // A paint rebuilds a stale region from its object's points, and a brush rebuilds its points with it:
    // every region is brought up to date first, so that paints while the worker writes change nothing
    // it reads.
    for (int Page = 0; Page < Document->GetPages()->Count(); ++Page) {
        const TMetaList* Metas = Document->GetPage(Page)->GetMetas();
        for (int I = 0; I < Metas->Count(); ++I)
            Metas->GetItem(I)->GetRegion();
    }
    RunAnswering(FHost->FileOwnerWindow(), [Document, AFileName] { Document->WriteBoardFile(AFileName); });
    FFileName = AFileName;
}

bool TWBFileCommands::Save()
{
    if (!FFileName.isEmpty() && QFileInfo(FFileName).isFile()) {
        SaveFile(FFileName);
        return true;
    }
    TQVSaveDialog Dialog;
    Dialog.Filter = QString::fromUtf16(SaveFilter);
    Dialog.DefaultExt = QString::fromUtf16(DefaultExt);
    if (!Dialog.Execute(FHost->FileOwnerWindow()))
        return false;
    SaveFile(Dialog.FileName);
    return true;
}

void TWBFileCommands::OpenDialog()
{
    TQVOpenDialog Dialog;
    Dialog.Filter = QString::fromUtf16(OpenFilter);
    Dialog.InitialDir = TVelorafn::GetDialogFolder(OpenDialogName, QStandardPaths::DocumentsLocation);
    if (!Dialog.Execute(FHost->FileOwnerWindow()))
        return;
    TVelorafn::SetDialogFolder(OpenDialogName, Dialog.FileName);
    OpenFile(Dialog.FileName);
}
