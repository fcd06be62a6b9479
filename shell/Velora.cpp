#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    // Window layouts and images are in device pixels; the stand-ins for the platform need xcb.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velora"));

    QWidget MainWindow;
    MainWindow.setWindowTitle(QStringLiteral("Velora"));
    MainWindow.resize(320, 200);
    MainWindow.show();
    return App.exec();
}
