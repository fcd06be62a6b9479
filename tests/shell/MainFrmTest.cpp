/*
 * Checks TMainForm on the offscreen platform, with no window manager and no X server: its sector
 * geometry, its pictures, its painting states, its mouse and drag handling, the fade-back timer,
 * the menu, opening the support chat, the board sector and the sector hints. Each test builds its
 * own ring through NewRing, which applies full opacity so that pixel checks read unblended
 * colours. Mouse input is sent straight to the widget with Send, synchronously, and positions on
 * the ring are derived with AtAngle from the 204-pixel ring's centre.
 */
#include "MainFrm.h"

#include "BoardFrm.h"
#include "BoardToolBarFrm.h"
#include "BoxTestSupport.h"
#include "FileTestSupport.h"
#include "QVApplication.h"
#include "QVBitmap.h"
#include "TestSupport.h"
#include "VeloraInfos.h"
#include "WBCanvas.h"
#include "foundation/ModalTestSupport.h"
#include "shell/RingTestSupport.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// The offscreen platform needs no display, so these tests run without an X server.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// The ring takes the tool bars' opacity from applied settings, and paints itself at it.
void SetOpacity(TMainForm& ARing, quint8 AAlpha)
{
    // A fresh TSettingsInfo with only the tool bar alpha changed; SettingsApplied is what makes
    // the ring pick it up.
    TSettingsInfo Settings;
    Settings.GetGeneralSettings()->SetToolBarAlphaValue(AAlpha);
    ARing.SettingsApplied(&Settings);
}

std::unique_ptr<TMainForm> NewRing()
{
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    // Fully opaque, so a grabbed pixel shows the painted colour unblended.
    SetOpacity(*Ring, 255);
    return Ring;
}

// A point of the ring at a GDI+ angle (clockwise from +x) and a radius around the centre (102, 102).
QPoint AtAngle(double ADegrees, double ARadius)
{
    // Because y grows downward, 90 degrees is straight below the centre: at radius 68 that is (102
    // + 0, 102 + 68) = (102, 170).
    const double A = ADegrees * M_PI / 180;
    return QPoint(int(std::lround(102 + ARadius * std::cos(A))),
                  int(std::lround(102 + ARadius * std::sin(A))));
}

QRgb PixelAt(TMainForm& ARing, QPoint APoint)
{
    // grab() renders the ring as it would paint; the conversion gives non-premultiplied ARGB, so
    // the alpha reads back as it was set.
    return ARing.grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(APoint);
}

// A move carries AButton as the button held down; Qt::NoButton for a move with none.
void Send(TMainForm& ARing, QEvent::Type AType, QPoint ALocal, Qt::MouseButton AButton = Qt::LeftButton)
{
    const QPoint Global = ARing.pos() + ALocal;
    // A release holds no buttons any more, while a press or move holds AButton.
    const Qt::MouseButtons Buttons =
        AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(AButton);
    QMouseEvent Event(AType, QPointF(ALocal), QPointF(Global),
                      AType == QEvent::MouseMove ? Qt::NoButton : AButton, Buttons, Qt::NoModifier);
    // sendEvent delivers at once, so each assertion sees the event already handled.
    QCoreApplication::sendEvent(&ARing, &Event);
}

} // namespace

TEST(MainFrmTest, GeometryOfA204PixelRing)
{
    const auto Ring = NewRing();
    ASSERT_EQ(Ring->BackgroundPicture().width(), 204);
    EXPECT_EQ(Ring->size(), QSize(204, 204));
    // The centre disc is the 68x68 square from 68 to 136, centred on the 204-pixel ring.
    EXPECT_EQ(Ring->Sector(mbiMainMenu).Path.boundingRect(), QRectF(68, 68, 68, 68));
    EXPECT_EQ(Ring->Sector(mbiMainMenu).IconCenter, QPoint(100, 100));
    for (int I = 0; I < 10; ++I) {
        const QPoint Centre = Ring->Sector(I).IconCenter;
        for (int J = 0; J < 10; ++J)
            EXPECT_EQ(Ring->Sector(J).Region.contains(QPointF(Centre)), I == J) << I << " in " << J;
        if (I < 9) {
            // Nine sectors of 40 degrees each fill the ring; centres run from 110 degrees for
            // sector 0 to 110 + 320 = 430, that is 70 degrees, for sector 8.
            EXPECT_EQ(Centre, AtAngle(110 + 40 * I, 68)) << I;
        }
    }
    // Sector 0 starts straight below the centre and the sectors follow clockwise.
    EXPECT_TRUE(Ring->Sector(0).Region.contains(QPointF(AtAngle(92, 80))));
    EXPECT_TRUE(Ring->Sector(8).Region.contains(QPointF(AtAngle(88, 80))));
    EXPECT_TRUE(Ring->Sector(1).Region.contains(QPointF(AtAngle(135, 80))));
    // The square window's corner lies outside the round outline.
    EXPECT_FALSE(Ring->Outline().contains(QPointF(3, 3)));
}

// Qt reads the ring's pictures, so that the ring shows before FreeImage is loaded: to the same pixels.
TEST(MainFrmTest, RingPicturesAreThePixelsFreeImageReads)
{
    const auto Ring = NewRing();
    const std::pair<const char*, const QImage*> Cases[] = {
        {"Background.png", &Ring->BackgroundPicture()},
        {"PPT.png", &Ring->Sector(mbiPPT).Icon},
        {"Board.png", &Ring->Sector(mbiBoard).Icon},
        {"Eraser.png", &Ring->Sector(mbiEraser).Icon},
        {"Pen1.png", &Ring->Sector(mbiPen1).Icon},
        {"Pen2.png", &Ring->Sector(mbiPen2).Icon},
        {"Mouse.png", &Ring->Sector(mbiMouse).Icon},
        {"RecordStart.png", &Ring->Sector(mbiRecord).Icon},
        {"RecordStop.png", &Ring->Sector(mbiRecord).Icon2},
        {"VideoCap.png", &Ring->Sector(mbiVideoCap).Icon},
        {"Desktop.png", &Ring->Sector(mbiDesktop).Icon},
        {"MainMenu.png", &Ring->Sector(mbiMainMenu).Icon},
    };
    // Both sides are converted to ARGB32, so only the pixels are compared, not the storage format.
    for (const auto& [File, Image] : Cases) {
        TQVBitmap Reference;
        ASSERT_TRUE(Reference.LoadFromFile(TMainForm::ImagesFolder() + QLatin1String(File))) << File;
        ASSERT_FALSE(Image->isNull()) << File;
        EXPECT_EQ(Image->convertToFormat(QImage::Format_ARGB32),
                  Reference.GPBitmap()->convertToFormat(QImage::Format_ARGB32))
            << File;
    }
}

TEST(MainFrmTest, PaintedStates)
{
    const auto Ring = NewRing();
    const QPoint InPen1 = AtAngle(230, 90);
    const QPoint InPen2 = AtAngle(270, 90);
    // Pen2 is hovered; with both pens checked, the hover must not show.
    Ring->UpdateHotButton(InPen2);
    Ring->SetCheckedButtons(1u << mbiPen1 | 1u << mbiPen2);
    // Checked beats hover.
    EXPECT_EQ(PixelAt(*Ring, InPen1), 0xFF6686B7u);
    EXPECT_EQ(PixelAt(*Ring, InPen2), 0xFF6686B7u);
    Ring->SetCheckedButtons(0);
    // Once unchecked, the hovered Pen2 shows the hover fill; Pen1, neither hovered nor checked,
    // does not.
    EXPECT_EQ(PixelAt(*Ring, InPen2), 0xFFFFFFFFu);
    EXPECT_NE(PixelAt(*Ring, InPen1), 0xFFFFFFFFu);

    // A 32x32 box centred on the record icon, where the start and stop icons are drawn.
    const QRect RecordIcon(Ring->Sector(mbiRecord).IconCenter - QPoint(16, 16), QSize(32, 32));
    const QImage Idle = Ring->grab().toImage().copy(RecordIcon);
    Ring->SetRecording(true);
    EXPECT_NE(Ring->grab().toImage().copy(RecordIcon), Idle);

    SetOpacity(*Ring, 128);
    EXPECT_EQ(qAlpha(PixelAt(*Ring, InPen2)), 128);
    // The window corner outside the ring stays fully transparent at any opacity.
    EXPECT_EQ(qAlpha(PixelAt(*Ring, QPoint(1, 1))), 0);
}

TEST(MainFrmTest, MouseTable)
{
    const QPoint Disc(102, 102);
    const QPoint Sector = AtAngle(230, 80);
    const struct {
        const char* Name;
        QPoint Start;
        QPoint Step;
        Qt::MouseButton Button;
        bool Moves;
        bool Clicks;
    } Cases[] = {
        {"press on a sector and move", Sector, {3, 3}, Qt::LeftButton, false, true},
        {"disc moved 1 pixel", Disc, {1, 0}, Qt::LeftButton, true, true},
        {"disc moved 2 pixels", Disc, {0, 2}, Qt::LeftButton, true, false},
        {"right button on a sector", Sector, {0, 0}, Qt::RightButton, false, false},
    };
    // Each row gets a fresh ring at (400, 300), so a row that drags the window cannot shift the
    // next one.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const auto Ring = NewRing();
        Ring->move(400, 300);
        int Clicked = 0;
        Ring->SetButtonAction(mbiPen1, [&] { ++Clicked; });
        // The buttonless move first makes the start point the hovered spot.
        Send(*Ring, QEvent::MouseMove, Case.Start, Qt::NoButton);
        Send(*Ring, QEvent::MouseButtonPress, Case.Start, Case.Button);
        Send(*Ring, QEvent::MouseMove, Case.Start + Case.Step, Case.Button);
        // A press on a sector never drags; a press on the disc drags on the first pixel moved.
        EXPECT_EQ(Ring->pos() != QPoint(400, 300), Case.Moves);
        // The release point is where the press was, in window coordinates.
        Send(*Ring, QEvent::MouseButtonRelease, Case.Start, Case.Button);
        // A click on the disc opens the main menu instead of running an action, so a shown menu
        // counts as the click; hiding it keeps it from staying open.
        const bool MenuShown = Ring->MainMenu()->isVisible();
        Ring->MainMenu()->hide();
        // Rows: a sector press moved by (3, 3) still clicks Pen1; a disc move of 1 pixel still
        // counts as a click, one of 2 pixels does not; a right press clicks nothing.
        EXPECT_EQ(Clicked + (MenuShown ? 1 : 0), Case.Clicks ? 1 : 0);
        EXPECT_FALSE(TMainFormTestAccess::Pressed(*Ring));
    }
}

TEST(MainFrmTest, DragSnapsToTheMonitorEdges)
{
    const auto Ring = NewRing();
    const QRect Monitor = QGuiApplication::primaryScreen()->geometry();
    const struct {
        QPoint From;
        QPoint Expected;
    } Cases[] = {
        {{Monitor.x() + 9, 300}, {Monitor.x(), 300}},
        {{Monitor.x() + 11, 300}, {Monitor.x() + 11, 300}},
        {{Monitor.right() + 1 - 204 - 10, Monitor.bottom() + 1 - 204 - 7},
         {Monitor.right() + 1 - 204, Monitor.bottom() + 1 - 204}},
    };
    for (const auto& Case : Cases) {
        // Pressed with the ring at (500, 500) and the cursor at (600, 600).
        Ring->move(500, 500);
        Send(*Ring, QEvent::MouseButtonPress, QPoint(100, 100));
        // The cursor keeps its 100-pixel offset from the ring's corner, so the cursor at From +
        // (100, 100) asks for the ring at From.
        Ring->DragTo(QPoint(600, 600) + Case.From - QPoint(500, 500));
        EXPECT_EQ(Ring->pos(), Case.Expected);
    }
}

TEST(MainFrmTest, FadeBackTimerIsNotRestartedByLaterMoves)
{
    const auto Ring = NewRing();
    QTimer* const CheckUI = TMainFormTestAccess::CheckUI(*Ring);
    EXPECT_EQ(CheckUI->interval(), 300);
    // So long and exact that no tick comes between the moves, however slow the machine.
    CheckUI->setTimerType(Qt::PreciseTimer);
    // An hour-long interval, so only a restart could push the remaining time back up.
    CheckUI->setInterval(3600 * 1000);
    Send(*Ring, QEvent::MouseMove, QPoint(102, 102), Qt::NoButton);
    ASSERT_TRUE(CheckUI->isActive());
    // The first move brings the ring up to the active opacity and starts the check.
    EXPECT_EQ(Ring->Opacity(), AppInfo().GetSettingsInfo()->GetGeneralSettings()->GetActiveAlphaValue());
    // Waits until some time has run, so a restart would show as a larger remaining time.
    ASSERT_TRUE(WaitFor([&] { return CheckUI->remainingTime() < CheckUI->interval(); }));
    const int Before = CheckUI->remainingTime();
    Send(*Ring, QEvent::MouseMove, QPoint(103, 102), Qt::NoButton);
    EXPECT_LE(CheckUI->remainingTime(), Before);
}

// The check may come while the cursor still rests on the ring; the cursor then leaves through the window's
// transparent corner, where no move reaches the ring.
TEST(MainFrmTest, FadesBackAfterTheCursorLeavesWithoutAnotherMove)
{
    const auto Ring = NewRing();
    QTimer* const CheckUI = TMainFormTestAccess::CheckUI(*Ring);
    const TGeneralSettings* Settings = AppInfo().GetSettingsInfo()->GetGeneralSettings();
    // With equal values the fade could not be seen, and the test would prove nothing.
    ASSERT_NE(Settings->GetActiveAlphaValue(), Settings->GetToolBarAlphaValue());
    // The real cursor is moved as well, because the check looks at where the cursor is and not
    // only at the last move.
    QCursor::setPos(Ring->mapToGlobal(QPoint(102, 102)));
    Send(*Ring, QEvent::MouseMove, QPoint(102, 102), Qt::NoButton);
    ASSERT_EQ(Ring->Opacity(), Settings->GetActiveAlphaValue());

    // A direct check while the cursor is over the ring keeps the active opacity and the timer
    // running.
    Ring->tmCheckUITimer();
    EXPECT_EQ(Ring->Opacity(), Settings->GetActiveAlphaValue());
    // The next check is at most one interval away.
    EXPECT_TRUE(CheckUI->isActive());
    EXPECT_EQ(CheckUI->interval(), 300);

    // (1, 1) lies in the transparent corner, where no move is delivered; the fade has to come from
    // the timer alone.
    QCursor::setPos(Ring->mapToGlobal(QPoint(1, 1)));
    EXPECT_TRUE(WaitFor([&] { return Ring->Opacity() == Settings->GetToolBarAlphaValue(); }));
    // After fading back, the check stops ticking.
    EXPECT_FALSE(CheckUI->isActive());
    // The hovered sector keeps its fill.
    EXPECT_EQ(Ring->HotSector(), mbiMainMenu);
}

TEST(MainFrmTest, MenuItemsInOrder)
{
    const auto Ring = NewRing();
    QStringList Items;
    for (QAction* Action : Ring->MainMenu()->actions())
        if (!Action->isSeparator())
            Items.append(Action->text() + (Action->isVisible() ? QString() : QStringLiteral(" (hidden)")));
    EXPECT_EQ(Items, (QStringList{QStringLiteral(u"在线反馈..."), QStringLiteral(u"在线支持(QQ)"),
                                  QStringLiteral(u"侧边栏(&S) (hidden)"), QStringLiteral(u"日志(&L)..."),
                                  QStringLiteral(u"设置(&S)..."), QStringLiteral(u"关于我们..."),
                                  QStringLiteral(u"退出(&X)")}));
    EXPECT_TRUE(Ring->MenuAction(mmiExitApp)->isEnabled());
}

// The desktop's opener is a stand-in on the search path: it notes the address, holds on until the test
// lets it go (as xdg-open waits for a browser it started), then ends with the row's exit code.
TEST(MainFrmTest, SupportChatThatNothingOpensSaysSoWithoutWaitingForTheOpener)
{
    QTemporaryDir Dir;
    const QString Bin = Dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(Bin));
    const QString Noted = Dir.filePath(QStringLiteral("noted"));
    const QString Go = Dir.filePath(QStringLiteral("go"));
    // The opener only has to receive this exact text as its first argument.
    const QString Address = QStringLiteral("https://wpa.qq.com/msgrd?v=3&uin=800000000&site=qq&menu=yes");
    const QString Message = QStringLiteral(u"没有程序能打开在线支持的网址 %1。").arg(Address);
    const QByteArray OldPath = qgetenv("PATH");
    struct TCase {
        const char* Name;
        int ExitCode; // -1: no opener on the search path
        QStringList Shown;
    } const Cases[] = {
        {"opened", 0, {}},
        {"nothing opens it", 3, {Message}},
        {"no opener", -1, {Message}},
    };
    const auto Ring = NewRing();
    TBoxAnswerer Boxes(QMessageBox::Ok);
    // One ring and one box answerer serve all rows, so each row clears the recorded texts and
    // restores PATH at its end.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QFile::remove(Go);
        QFile Opener(Bin + QStringLiteral("/xdg-open"));
        if (Case.ExitCode < 0) {
            Opener.remove();
            // With only the empty bin directory on PATH, no opener can be found at all.
            qputenv("PATH", QFile::encodeName(Bin));
        } else {
            ASSERT_TRUE(Opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Writes to a .part file and then renames it, so the test never reads a half-written
            // address; it then waits at most 400 x 0.05 = 20 seconds for the go file.
            QByteArray Script = R"(#!/bin/sh
printf '%s' "$1" > "NOTED.part" && mv "NOTED.part" "NOTED"
i=0
while [ ! -e "GO" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done
rm "NOTED"
exit CODE
)";
            // Placeholders are filled in order: the noted path (its .part name as well), the go
            // path, and the row's exit code.
            Opener.write(Script.replace("NOTED", QFile::encodeName(Noted))
                             .replace("GO", QFile::encodeName(Go))
                             .replace("CODE", QByteArray::number(Case.ExitCode)));
            Opener.close();
            // Owner-only rwx, so the shell can run the script from PATH.
            Opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("PATH", QFile::encodeName(Bin) + ':' + OldPath);
        }
        Boxes.Texts.clear();
        Ring->MenuAction(mmiQQ)->trigger();
        if (Case.ExitCode >= 0) {
            // The ring goes on while the opener runs.
            ASSERT_TRUE(WaitFor([&] { return QFile::exists(Noted); }));
            EXPECT_TRUE(Boxes.Texts.isEmpty());
            EXPECT_EQ(ReadFile(Noted), Address.toUtf8());
            ASSERT_TRUE(QFile(Go).open(QIODevice::WriteOnly));
            // The go file lets the script exit; the noted file vanishing shows it ended, with its
            // exit code now known.
            ASSERT_TRUE(WaitFor([&] { return !QFile::exists(Noted); }));
        }
        // A box that should not come would be counted by the next row.
        EXPECT_TRUE(WaitFor([&] { return Boxes.Texts == Case.Shown; }));
        qputenv("PATH", OldPath);
    }
}

TEST(MainFrmTest, TheBoardSectorOpensOneBoardThatFollowsTheOpacityAndIsAskedBeforeTheExit)
{
    const auto Ring = NewRing();
    Ring->ClickButtonAt(Ring->Sector(mbiBoard).IconCenter);
    // A QPointer, so the later checks can tell whether the board has been deleted.
    const QPointer<TBoardForm> Board = qobject_cast<TBoardForm*>(Ring->BoardWindow());
    ASSERT_TRUE(Board);
    EXPECT_TRUE(Board->isVisible());
    // A second click on the sector reuses the board rather than opening another.
    Ring->ClickButtonAt(Ring->Sector(mbiBoard).IconCenter);
    EXPECT_EQ(qobject_cast<TBoardForm*>(Ring->BoardWindow()), Board) << "one board";

    TSettingsInfo Settings;
    Settings.GetGeneralSettings()->SetToolBarAlphaValue(77);
    Ring->SettingsApplied(&Settings);
    // The applied alpha, 77, reaches every tool bar of the board.
    for (TBoardToolBarForm* Bar : Board->ToolBars)
        EXPECT_EQ(Bar->GetAlphaBlendValue(), 77);

    // A stroke the board has not saved: the exit asks; Cancel keeps the board and the program.
    TWBController* Controller = Board->Controller();
    // A press, move and release through the controller draw a stroke, which leaves the board
    // modified.
    Controller->MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 100);
    Controller->MouseMove(Qt::NoModifier, 200, 150);
    Controller->MouseUp(Qt::LeftButton, Qt::NoModifier, 200, 150);
    ASSERT_TRUE(Board->Modified());
    WhenModal<QMessageBox>([](QMessageBox* ABox) { ABox->button(QMessageBox::Cancel)->click(); });
    Ring->MenuAction(mmiExitApp)->trigger();
    // Runs the pending modal answer, so the box has been dealt with before the checks.
    EndModalActions();
    EXPECT_TRUE(Board && Board->isVisible());
    EXPECT_FALSE(TQVApplication::Terminated());

    // No drops the board, frees it and ends the program.
    WhenModal<QMessageBox>([](QMessageBox* ABox) { ABox->button(QMessageBox::No)->click(); });
    Ring->MenuAction(mmiExitApp)->trigger();
    EndModalActions();
    EXPECT_TRUE(TQVApplication::Terminated());
    // The board is freed later, so both the pointer and the ring's reference are polled until they
    // clear.
    EXPECT_TRUE(WaitFor([&] { return !Board && !Ring->BoardWindow(); }));
}

TEST(MainFrmTest, SectorHintsByButtonIndex)
{
    const QStringList Expected = {QStringLiteral("PPT"),     QStringLiteral(u"白板"),    QStringLiteral(u"黑板擦"),
                                  QStringLiteral(u"笔1"),    QStringLiteral(u"笔2"),     QStringLiteral(u"鼠标"),
                                  QStringLiteral(u"录制桌面"), QStringLiteral(u"展台"), QStringLiteral(u"电脑"),
                                  QStringLiteral(u"主菜单")};
    // Comparing the sizes first keeps the indexing below within range for both lists.
    ASSERT_EQ(int(MainButtonHints.size()), Expected.size());
    for (int I = 0; I < Expected.size(); ++I)
        EXPECT_EQ(MainButtonHints[size_t(I)], Expected[I]) << I;
}
