#include "BoardFrm.h"
#include "MainFrm.h"
#include "QVVclUtils.h"
#include "VeloraInfos.h"
#include "VeloraMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

// The program itself, for the tests of its ways out, with a hand on its main form once that is shown.
// VELORA_PROBE_RECORD=<folder>: starts a recording into the folder and prints "recording" once the file
// has grown. VELORA_PROBE_EXIT=1: then takes the main menu's exit.
// VELORA_PROBE_BOARD=open|change: opens the board, with "change" appends a page (an unsaved change), and
// prints "board open".
// VELORA_PROBE_ANSWER=yes|no: answers the question box that comes up, printing "asked: " and its text,
// then, once the start has done with the kept board, "board pages N" (", unsaved") or "no board".
namespace {

void Print(const QString& ALine)
{
    std::printf("%s\n", ALine.toUtf8().constData());
    std::fflush(stdout);
}

void ReportBoard(TMainForm* AForm)
{
    if (QApplication::activeModalWidget() || QFile::exists(TMainForm::RecoveredBoardFileName())) {
        QTimer::singleShot(20, AForm, [AForm] { ReportBoard(AForm); });
        return;
    }
    if (const auto* Board = qobject_cast<TBoardForm*>(AForm->BoardWindow()))
        Print(QStringLiteral("board pages %1%2")
                  .arg(Board->PageCount())
                  .arg(Board->Modified() ? QStringLiteral(", unsaved") : QString()));
    else
        Print(QStringLiteral("no board"));
}

void Answer(TMainForm* AForm, bool AYes)
{
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!Box || !Box->isVisible()) {
        QTimer::singleShot(20, AForm, [AForm, AYes] { Answer(AForm, AYes); });
        return;
    }
    Print(QStringLiteral("asked: ") + Box->text());
    Box->button(AYes ? QMessageBox::Yes : QMessageBox::No)->click();
    QTimer::singleShot(20, AForm, [AForm] { ReportBoard(AForm); });
}

void Act(TMainForm* AForm)
{
    if (const QString Answer = qEnvironmentVariable("VELORA_PROBE_ANSWER"); !Answer.isEmpty()) {
        ::Answer(AForm, Answer == QStringLiteral("yes"));
        return;
    }
    if (const QString Board = qEnvironmentVariable("VELORA_PROBE_BOARD"); !Board.isEmpty()) {
        AForm->ShowBoard();
        if (Board == QStringLiteral("change"))
            qobject_cast<TBoardForm*>(AForm->BoardWindow())->NextPage();
        Print(QStringLiteral("board open"));
        return;
    }
    const QString Records = qEnvironmentVariable("VELORA_PROBE_RECORD");
    if (!Records.isEmpty() && !AForm->IsRecording()) {
        AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Records);
        AForm->ToggleRecording();
    }
    if (AForm->IsRecording() && QFileInfo(AForm->RecordingFileName()).size() == 0) {
        QTimer::singleShot(20, AForm, [AForm] { Act(AForm); });
        return;
    }
    if (AForm->IsRecording()) {
        std::printf("recording\n");
        std::fflush(stdout);
    }
    if (qEnvironmentVariableIsSet("VELORA_PROBE_EXIT"))
        AForm->MenuAction(mmiExitApp)->trigger();
}

void WhenShown()
{
    auto* Form = qobject_cast<TMainForm*>(TQVVclfn::MainForm());
    if (Form && Form->isVisible())
        Act(Form);
    else
        QTimer::singleShot(20, WhenShown);
}

// Runs as the application object is made; the first look comes once its loop runs.
void Start()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), WhenShown, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)

int main(int argc, char** argv)
{
    return VeloraMain(argc, argv);
}
