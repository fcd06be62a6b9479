// Another process's window for the X11 tests: prints "window <id>", then "message <m> <w> <l>" for every
// message posted to it, and ends when its standard input closes. With "--fullscreen" the window covers the
// screen, as a document or a slide show does.
#include "X11fn.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication App(argc, argv);
    // The class part of WM_CLASS; the instance part stays the program's name.
    QCoreApplication::setApplicationName(QStringLiteral("VeloraProbeClass"));

    QWidget Window;
    Window.setWindowTitle(QStringLiteral("X11 window probe"));
    Window.resize(160, 90);
    if (App.arguments().contains(QStringLiteral("--fullscreen")))
        Window.showFullScreen();
    else
        Window.show();
    const quint32 Id = quint32(Window.winId());
    TX11MessageHub::Register(Id, [](quint32 AMessage, quint32 AWParam, quint32 ALParam) {
        std::printf("message %u %u %u\n", AMessage, AWParam, ALParam);
        std::fflush(stdout);
    });

    QSocketNotifier Input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&Input, &QSocketNotifier::activated, [&] {
        char Buffer[256];
        if (::read(STDIN_FILENO, Buffer, sizeof(Buffer)) <= 0)
            App.quit();
    });

    std::printf("window %u\n", Id);
    std::fflush(stdout);
    return App.exec();
}
