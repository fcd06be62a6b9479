// The start benchmark's yardstick: a bare Qt window of the ring's kind and size, and nothing else.

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class TBareRing : public QWidget {
public:
    TBareRing()
    {
        setWindowFlag(Qt::FramelessWindowHint);
        setWindowFlag(Qt::WindowStaysOnTopHint);
        // The ring bypasses the window manager to stay above full-screen windows.
        setWindowFlag(Qt::X11BypassWindowManagerHint);
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        resize(204, 204);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter Painter(this);
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setBrush(QColor(0x66, 0x86, 0xB7));
        Painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
};

} // namespace

int main(int argc, char** argv)
{
    // As the program: the xcb platform, device pixels.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication App(argc, argv);
    TBareRing Window;
    Window.show();
    return App.exec();
}
