#include "WBFileCommands.h"

#include "WBFile.h"

#include "QVExceptions.h"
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

    void Restore()
    {
        if (FActive)
            QApplication::restoreOverrideCursor();
        FActive = false;
    }

private:
    bool FActive = true;
};

// The format's %s replaced by the name and %% by %; the format may come from a translation, so it is
// never handed to printf.
QString FormatFileName(const QString& AFormat, const QString& AFileName)
{
    QString Result;
    bool Named = false;
    for (qsizetype I = 0; I < AFormat.size(); ++I) {
        if (AFormat[I] == u'%' && I + 1 < AFormat.size()) {
            if (AFormat[I + 1] == u'%') {
                Result += u'%';
                ++I;
                continue;
            }
            if (AFormat[I + 1] == u's' && !Named) {
                Result += AFileName;
                Named = true;
                ++I;
                continue;
            }
        }
        Result += AFormat[I];
    }
    return Result;
}

} // namespace

bool TWBFileCommands::OpenFile(const QString& AFileName)
{
    TWaitCursor Cursor;
    try {
        FHost->SetDocument(TWBFile::ReadBoardFile(AFileName));
    } catch (const std::exception&) {
        Cursor.Restore();
        TQVVclfn::ShowInfo(FHost->FileOwnerWindow(), FormatFileName(FHost->OpenFileFailureFmt(), AFileName));
        return false;
    }
    FFileName = AFileName;
    return true;
}

void TWBFileCommands::SaveFile(const QString& AFileName)
{
    const TWaitCursor Cursor;
    FHost->Document()->WriteBoardFile(AFileName);
    FFileName = AFileName;
}

void TWBFileCommands::Save()
{
    if (!FFileName.isEmpty() && QFileInfo(FFileName).isFile()) {
        SaveFile(FFileName);
        return;
    }
    TQVSaveDialog Dialog;
    Dialog.Filter = QString::fromUtf16(SaveFilter);
    Dialog.DefaultExt = QString::fromUtf16(DefaultExt);
    if (Dialog.Execute(FHost->FileOwnerWindow()))
        SaveFile(Dialog.FileName);
}

void TWBFileCommands::OpenDialog()
{
    TQVOpenDialog Dialog;
    Dialog.Filter = QString::fromUtf16(OpenFilter);
    if (Dialog.Execute(FHost->FileOwnerWindow()))
        OpenFile(Dialog.FileName);
}
