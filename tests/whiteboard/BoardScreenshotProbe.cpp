/*
 * Starts the application on the xcb platform with high-DPI scaling off, writes a generated picture
 * to a temporary folder, and shows the ring and its board. A one-second timer then calls Compose,
 * which drives the board's controller directly with synthetic mouse calls instead of real input,
 * and prints the marker afterwards. Compose places its shapes relative to the canvas width at the
 * moment it runs, so the result follows the window size.
 */
#include "BoardFrm.h"
#include "IconsFrm.h"
#include "MainFrm.h"
#include "QVApplication.h"
#include "VeloraInfos.h"
#include "WBCanvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

// The ring and a board with a few strokes, an eraser cut, a selected picture and the page thumbnails, for
// scripts/board-screenshot.sh. Prints "ready" once the board is composed.
namespace {

// A list of one point gives a press and release at the same spot, which acts as a click. The
// leading move puts the pointer at the start before the press, and the loop then moves to the
// first point again before walking the rest.
void Drag(TWBController* AController, const QList<QPoint>& APoints)
{
    AController->MouseMove(Qt::NoModifier, APoints.first().x(), APoints.first().y());
    AController->MouseDown(Qt::LeftButton, Qt::NoModifier, APoints.first().x(), APoints.first().y());
    for (const QPoint& Point : APoints)
        AController->MouseMove(Qt::NoModifier, Point.x(), Point.y());
    AController->MouseUp(Qt::LeftButton, Qt::NoModifier, APoints.last().x(), APoints.last().y());
}

// X steps by 6 up to AWidth, so AWidth 520 gives 87 points ending at X 516. int() truncates the
// sine offset toward zero, and X 0 with phase 0 lands exactly on ATop.
QList<QPoint> Wave(int ALeft, int ATop, int AWidth, double AHeight, double APhase)
{
    QList<QPoint> Points;
    for (int X = 0; X <= AWidth; X += 6)
        Points.append(QPoint(ALeft + X, ATop + int(AHeight * std::sin(X / 40.0 + APhase))));
    return Points;
}

QString MakePicture(const QTemporaryDir& ADir)
{
    QImage Image(320, 220, QImage::Format_RGB32);
    QPainter Painter(&Image);
    QLinearGradient Sky(0, 0, 0, 220);
    Sky.setColorAt(0, QColor(90, 160, 230));
    Sky.setColorAt(1, QColor(250, 220, 160));
    Painter.fillRect(Image.rect(), Sky);
    Painter.setBrush(QColor(250, 200, 40));
    Painter.setPen(Qt::NoPen);
    Painter.drawEllipse(QPoint(240, 70), 36, 36);
    Painter.setBrush(QColor(60, 120, 70));
    Painter.drawPolygon(QPolygon({{0, 220}, {90, 110}, {170, 220}}));
    Painter.drawPolygon(QPolygon({{110, 220}, {210, 130}, {320, 220}}));
    Painter.end();
    const QString Name = ADir.filePath(QStringLiteral("picture.png"));
    Image.save(Name);
    return Name;
}

// Left is a sixth of the canvas width, so a 1200-pixel canvas starts every shape at X 200. The
// eraser pass comes after the three first-page shapes so that it cuts through them. FirstPage runs
// before InsertFiles so the picture and its selecting click land on the first page, not the
// second.
void Compose(TBoardForm* ABoard, const QString& APicture)
{
    TWBController* Controller = ABoard->Controller();
    const QRect Area = ABoard->Canvas->rect();
    const int Left = Area.width() / 6;
    ABoard->ToggleResource();
    ABoard->Controller()->SetTool(wtPaiPen);
    ABoard->Controller()->SetPenColor(0xFFFFFFFF);
    Drag(Controller, Wave(Left, 220, 520, 40, 0));
    ABoard->Controller()->SetPenColor(0xFFFFD040);
    Drag(Controller, Wave(Left, 340, 520, 30, 1.5));
    ABoard->Controller()->SetTool(wtRectangle);
    ABoard->Controller()->SetPenColor(0xFF60D0FF);
    Drag(Controller, {{Left, 460}, {Left + 260, 620}});
    ABoard->Controller()->SetTool(wtEraser);
    Drag(Controller, {{Left + 200, 160}, {Left + 230, 300}, {Left + 260, 420}});
    ABoard->NextPage();
    ABoard->Controller()->SetTool(wtPaiPen);
    Drag(Controller, Wave(Left, 300, 600, 60, 0.5));
    ABoard->FirstPage();
    ABoard->InsertFiles({APicture}, QPoint(Left + 620, 420));
    // Selected with a click on its body, away from the centre handle.
    Drag(Controller, {{Left + 560, 380}});
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    TQVApplication App(argc, argv);
    CreateIconsForm();
    AppInfo();
    const QTemporaryDir Dir;
    const QString Picture = MakePicture(Dir);
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    Ring->show();
    Ring->ShowBoard();
    QTimer::singleShot(1000, Ring.get(), [&] {
        Compose(qobject_cast<TBoardForm*>(Ring->BoardWindow()), Picture);
        std::printf("ready\n");
        std::fflush(stdout);
    });
    const int Result = App.exec();
    Ring.reset();
    FreeIconsForm();
    return Result;
}
