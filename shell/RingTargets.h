#pragma once

#include "PresentationRules.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QWidget;

// The tool numbers of the board controller that the ring's sectors choose, and their pen colours (ARGB).
enum : int { rtSelect = 0, rtBrush = 3, rtEraser = 11 };
inline constexpr quint32 RingPen1Color = 0xFFFF0000;
inline constexpr quint32 RingPen2Color = 0xFFFFFFFF;

// A window that takes the ring's pens, eraser and mouse: the board window's canvas, the camera window,
// the left slide-show bar.
class IRingToolTarget {
public:
    virtual ~IRingToolTarget() = default;
    virtual int GetTool() const = 0;
    virtual quint32 GetPenColor() const = 0;
    virtual void SetTool(int ATool) = 0;
    virtual void SetPenColor(quint32 AColor) = 0;
};

// The board window or the camera window, as the ring holds it.
class IRingToolWindow : public IRingToolTarget {
public:
    // False once the user closed it; the ring then makes a new one on the next click.
    virtual bool Exists() const = 0;
    virtual quint32 WindowId() const = 0;
    // The window itself; null once it is gone.
    virtual QWidget* Widget() const = 0;
    // Its tool bars belong to the ring: with one of them in front, the target stays.
    virtual bool IsToolBar(quint32 AWindow) const = 0;
    virtual void Hide() = 0;
    // Shown, restored and made the active window.
    virtual void BringToFront() = 0;
    virtual void SetToolBarAlpha(quint8 AValue) = 0;
    // False when the window stays open (the user kept unsaved changes).
    virtual bool Close() = 0;
    // Unsaved changes go into the file where nobody can be asked; false when there were none to keep.
    virtual bool KeepUnsaved(const QString& /*AFileName*/) { return false; }
    // Shows what KeepUnsaved kept, still unsaved; false when the file could not be read.
    virtual bool TakeUnsaved(const QString& /*AFileName*/) { return false; }
};

// A slide-show bar of the ring (side 0 left, 1 right).
class IRingSlideShowBar : public IRingToolTarget {
public:
    virtual quint32 WindowId() const = 0;
    // The window it floats over; 0 for none.
    virtual void SetOwnerWindow(quint32 AWindow) = 0;
};

// The desktop around the ring. The ring asks it on a thread of its own as well as on its own thread.
class IRingDesktop {
public:
    virtual ~IRingDesktop() = default;
    virtual quint32 ForegroundWindow() = 0;
    virtual bool IsWindow(quint32 AWindow) = 0;
    // Still a window and shown; a minimised window counts as shown.
    virtual bool IsWindowVisible(quint32 AWindow) = 0;
    // The top-level windows in the window manager's order.
    virtual QList<quint32> TopLevelWindows() = 0;
    // What tells a presentation program's windows apart.
    virtual TPresentationWindowFacts WindowFacts(quint32 AWindow) = 0;
    virtual void BringWindowToTop(quint32 AWindow) = 0;
    // Shows the desktop, or the windows again when the desktop is shown.
    virtual void ToggleDesktop() = 0;
};

// The X11 desktop: active window, map and WM state, the showing-desktop mode, XTest keys. It asks through
// the calling thread's connection (TX11ThreadConnection), else the application's.
class TX11RingDesktop : public IRingDesktop {
public:
    quint32 ForegroundWindow() override;
    bool IsWindow(quint32 AWindow) override;
    bool IsWindowVisible(quint32 AWindow) override;
    QList<quint32> TopLevelWindows() override;
    TPresentationWindowFacts WindowFacts(quint32 AWindow) override;
    void BringWindowToTop(quint32 AWindow) override;
    void ToggleDesktop() override;
};

// The windows and services the ring's sectors act on; the parts left empty do nothing.
struct TRingParts {
    std::function<std::unique_ptr<IRingToolWindow>(QWidget* AOwner)> NewBoardForm;
    std::function<std::unique_ptr<IRingToolWindow>(QWidget* AOwner)> NewVideoCapForm;
    std::function<std::unique_ptr<IRingSlideShowBar>(QWidget* AOwner, int ASide)> NewPPTToolBar;
    std::shared_ptr<IRingDesktop> Desktop = std::make_shared<TX11RingDesktop>();
};
