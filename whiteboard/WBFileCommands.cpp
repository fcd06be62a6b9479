/*
 * Opens and saves board files for a host that supplies the document, the owner window and the
 * failure text. It keeps the last name read or written, so Save can write there again without
 * asking. Each read or write runs under a wait cursor held for the scope of the call.
 */
#include "WBFileCommands.h"

#include "WBFile.h"

#include "QVExceptions.h"
#include "QVStrfn.h"
#include "QVVclUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

#include <exception>

namespace {

// The hourglass while a board file is read or written; the cursor comes back on every way out.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
    ~TWaitCursor() { Restore(); }

    // May be called early, before a message box, so the box gets the normal cursor; FActive keeps
    // the destructor from restoring a second time.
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
    // FFileName changes only after the document was read and handed over; a failed open keeps the
    // old name.
    FFileName = AFileName;
    return true;
}

void TWBFileCommands::SaveFile(const QString& AFileName)
{
    const TWaitCursor Cursor;
    // An exception from writing leaves before FFileName changes, and the destructor still restores
    // the cursor.
    FHost->Document()->WriteBoardFile(AFileName);
    FFileName = AFileName;
}

bool TWBFileCommands::Save()
{
    // A name whose file is no longer on disk falls through to the dialog, just as an empty name
    // does.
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
    if (Dialog.Execute(FHost->FileOwnerWindow()))
        OpenFile(Dialog.FileName);
}
