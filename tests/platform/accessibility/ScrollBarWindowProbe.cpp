// A window of another process with a scroll bar and a button; prints their places in root coordinates once
// it has been shown and published to the accessibility service.
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void PrintRect(const QWidget* AWidget)
{
    const QPoint At = AWidget->mapToGlobal(QPoint(0, 0));
    std::printf(" %d %d %d %d", At.x(), At.y(), AWidget->width(), AWidget->height());
}

} // namespace

int main(int AArgc, char** AArgv)
{
    QApplication App(AArgc, AArgv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("scroll bar probe"));
    Window.setGeometry(200, 200, 300, 200);
    auto* Bar = new QScrollBar(Qt::Vertical, &Window);
    Bar->setGeometry(270, 0, 30, 200);
    auto* Button = new QPushButton(QStringLiteral("button"), &Window);
    Button->setGeometry(20, 20, 120, 40);
    Window.show();
    // The window manager places the frame and the bridge registers with the service in the event loop.
    auto* Poll = new QTimer(&App);
    QObject::connect(Poll, &QTimer::timeout, [&] {
        // Placed once the window manager has framed it.
        if (!Window.windowHandle() || !Window.windowHandle()->isExposed() || Window.frameGeometry() == Window.geometry())
            return;
        Poll->stop();
        std::printf("ready");
        PrintRect(Bar);
        PrintRect(Button);
        std::printf("\n");
        std::fflush(stdout);
    });
    Poll->start(200);
    return App.exec();
}
