#include "MainFrm.h"
#include "QVVclUtils.h"
#include "VeloraInfos.h"
#include "VeloraMain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

// The program itself, for the tests of its ways out, with a hand on its main form once that is shown.
// VELORA_PROBE_RECORD=<folder>: starts a recording into the folder and prints "recording" once the file
// has grown. VELORA_PROBE_EXIT=1: then takes the main menu's exit.
namespace {

void Act(TMainForm* AForm)
{
    const QString Records = qEnvironmentVariable("VELORA_PROBE_RECORD");
    if (!Records.isEmpty() && !AForm->Recording) {
        AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Records);
        AForm->ToggleRecording();
    }
    if (AForm->Recording && QFileInfo(AForm->RecordFileName).size() == 0) {
        QTimer::singleShot(20, AForm, [AForm] { Act(AForm); });
        return;
    }
    if (AForm->Recording) {
        std::printf("recording\n");
        std::fflush(stdout);
    }
    if (qEnvironmentVariableIsSet("VELORA_PROBE_EXIT"))
        AForm->acExitApp->trigger();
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
