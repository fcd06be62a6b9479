#include "VeloraMain.h"

#include "IconsFrm.h"
#include "LogFrm.h"
#include "MainFrm.h"
#include "MouseHookFrm.h"
#include "PPT.h"
#include "PresentationProgram.h"
#include "QVApplication.h"
#include "QVOneApp.h"
#include "QVVclUtils.h"
#include "QVRegfn.h"
#include "QVWinfn.h"
#include "SignalNotifier.h"
#include "VeloraAppObj.h"
#include "VeloraInfos.h"
#include "X11fn.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <memory>
#include <cstdlib>

namespace {

// The ways out before the main form exists skip every destructor, as a process exit does.
[[noreturn]] void EndProcess()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

// Without a display Qt would abort with a message of its own.
bool CheckDisplay()
{
    if (TX11fn::Connection())
        return true;
    const QByteArray Display = qgetenv("DISPLAY");
    if (Display.isEmpty())
        std::fprintf(stderr, "velora needs an X11 display: DISPLAY is not set\n");
    else
        std::fprintf(stderr, "velora needs an X11 display: cannot open display \"%s\"\n",
                     Display.constData());
    return false;
}

} // namespace

bool InstallQtTranslations()
{
    auto* Translator = new QTranslator(QCoreApplication::instance());
    if (!Translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete Translator;
        return false;
    }
    return QCoreApplication::installTranslator(Translator);
}

bool UseProgramLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return InstallQtTranslations();
}

int VeloraMain(int argc, char* argv[])
{
    // Window layouts and images are in device pixels; the platform layer needs xcb.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (!CheckDisplay())
        return 1;

    // Compatibility flag: written at the first start, after which the program starts again. A restarted
    // process never restarts itself, so a flag that cannot be written cannot cause a loop.
    if (!TQVRegfn::IsDisableDWM()) {
        TQVRegfn::SetDisableDWM();
        if (!TQVWinfn::WasRestarted() && TQVWinfn::RestartApp())
            EndProcess();
    }

    if (TQVOneApp::CheckInstance(QString::fromLatin1(VeloraProductGuid))) {
        // There is no application object yet, so the arguments come straight from the command line.
        QStringList Params;
        for (int I = 1; I < argc; ++I)
            Params.append(QString::fromLocal8Bit(argv[I]));
        TQVOneApp::SendParams(Params);
        EndProcess();
    }

    TQVApplication App(argc, argv);
    UseProgramLocale();
    // The signals of a session's end and of Ctrl+C take the main menu's way out; nobody can be asked
    // then, so an unsaved board is kept for the next start.
    const TSignalNotifier Signals({SIGTERM, SIGINT}, [](int) {
        if (auto* Form = qobject_cast<TMainForm*>(TQVVclfn::MainForm()))
            Form->EndSession(false);
        TQVApplication::Terminate();
    });
    // The settings load once, at start; every later change is saved when it is made.
    AppInfo();
    // What the ring and the slide-show bars drive; nothing of it starts before they ask.
    TPPTInfo::SetPresentation(NewPresentationProgram());
    // The long-press helper of this process, watching the desktop's buttons while the program runs.
    TMouseHookForm MouseHook;
    int Result = 0;
    {
        // Every way out ends here: the main form's destructor finishes a running recording, and the
        // single-instance block goes with the program's other finalisations.
        std::unique_ptr<TMainForm> MainForm(QVCreate<TMainForm>(nullptr));
        TQVVclfn::SetMainForm(MainForm.get());
        // A session manager that lets the program ask gets the menu exit's question about the board.
        QObject::connect(&App, &QGuiApplication::commitDataRequest, MainForm.get(),
                         [Form = MainForm.get()](QSessionManager& AManager) {
                             if (!Form->EndSession(AManager.allowsInteraction()))
                                 AManager.cancel();
                             AManager.release();
                         });
        if (!TQVApplication::Terminated()) {
            // The last step of the ring's start: the web service's checks.
            MainForm->CheckQuestion();
            // Returns once the X server has mapped the ring; the tool bars' image lists, which the ring
            // does not need, load after that.
            MainForm->show();
            CreateIconsForm();
            QTimer::singleShot(0, MainForm.get(), [Form = MainForm.get()] { Form->OfferRecoveredBoard(); });
            Result = App.exec();
        }
    }
    // Its helper client ends while the application object still runs, not among the static destructors.
    TPPTInfo::SetPresentation(nullptr);
    FreeLogForm();
    FreeIconsForm();
    return Result;
}
