#pragma once

#include "BaseFrm.h"
#include "X11AppBar.h"

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// A bar docked at the right edge of its monitor, 200 pixels wide, whose strip the desktop keeps free.
// While it is open it keeps the running slide show in the rest of the work area, at the screen's full
// height and above the others while it is in front, where it stays a show for the bars and the ring; the
// bar closed or freed gives the show its monitor and full screen back.
class TSideBarForm : public TBaseForm {
    Q_OBJECT

public:
    explicit TSideBarForm(QObject* AOwner = nullptr);
    ~TSideBarForm() override;

    // The slide show's top-level window, 0 without one; by default the presentation rules find it.
    std::function<quint32()> FindSlideShow;
    TAppBarEdge Edge = abeRight;

    // Every 300 ms: the slide show into the work area beside the bar.
    void Timer1Timer();
    QRect MonitorBounds() const;
    // The monitor's part of the desktop's work area, which no longer holds the bar's strip.
    QRect MonitorWorkArea() const;

    QToolButton* btnProperties;
    QLabel* Label1;
    QPushButton* Button1;
    QTimer* Timer1;

protected:
    void Create() override;
    void DoClose(TCloseAction& AAction) override;

private:
    quint32 SlideShowWindow();
    void ReleaseSlideShow();

    // The show fitted last, and whether it was full screen before.
    quint32 FSlideShow = 0;
    bool FSlideShowWasFullScreen = false;
};
