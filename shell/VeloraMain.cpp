#include "VeloraMain.h"

#include "IconsFrm.h"
#include "LogFrm.h"
#include "MainFrm.h"
#include "QVOneApp.h"
#include "QVVclUtils.h"
#include "QVRegfn.h"
#include "QVWinfn.h"
#include "VeloraAppObj.h"
#include "VeloraInfos.h"

#include <QApplication>
#include <QStringList>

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

} // namespace

int VeloraMain(int argc, char* argv[])
{
    // Window layouts and images are in device pixels; the platform layer needs xcb.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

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

    QApplication App(argc, argv);
    // Widgets need the application, so the image-list holder comes right after it.
    CreateIconsForm();
    // The settings load once, at start; every later change is saved when it is made.
    AppInfo();
    int Result;
    {
        std::unique_ptr<TMainForm> MainForm(QVCreate<TMainForm>(nullptr));
        TQVVclfn::SetMainForm(MainForm.get());
        MainForm->show();
        Result = App.exec();
    }
    FreeLogForm();
    FreeIconsForm();
    return Result;
}
