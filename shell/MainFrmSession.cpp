/*
 * Carries the board's unsaved work across a session's end: an end without asking keeps it in one
 * fixed file, and the next offer loads it into the board or drops it.
 */
#include "MainFrm.h"

#include "QVVclUtils.h"
#include "Velorafn.h"

#include <QFile>

QString TMainForm::RecoveredBoardFileName()
{
    return TVelorafn::GetAppDataPath() + QStringLiteral("RecoveredBoard.bod");
}

bool TMainForm::EndSession(bool ACanAsk)
{
    IRingToolWindow* Board = ExistingWindow(tkBoard);
    if (!Board)
        return true;
    // When asking is allowed, the board's own close decides whether the session may end.
    if (ACanAsk)
        return Board->Close();
    Board->KeepUnsaved(RecoveredBoardFileName());
    return true;
}

void TMainForm::OfferRecoveredBoard()
{
    const QString FileName = RecoveredBoardFileName();
    if (!QFile::exists(FileName))
        return;
    if (TQVVclfn::Confirm(this, ResConfirmOpenRecoveredBoard)) {
        ShowBoard();
        // The board's maker may yield no window, so the file can be removed untaken.
        if (IRingToolWindow* Board = ExistingWindow(tkBoard))
            Board->TakeUnsaved(FileName);
    }
    // Taken into the board or declined: either way it is not offered again.
    QFile::remove(FileName);
}
