#include "RingWindows.h"

#include "BoardFrm.h"
#include "BoardToolBarFrm.h"
#include "PPTToolBarFrm.h"
#include "PPTToolBarHost.h"
#include "Velorafn.h"
#include "VideoCapFrm.h"
#include "VideoCapToolBarFrm.h"
#include "WBController.h"
#include "WBTools.h"
#include "X11fn.h"

#include <QEvent>
#include <QPointer>

namespace {

static_assert(rtSelect == int(wtSelect) && rtBrush == int(wtPaiPen) && rtEraser == int(wtEraser));

// A window that was never made has no id yet, and asking would make one.
bool IsWindowOf(const QWidget* AWidget, quint32 AWindow)
{
    return AWidget && AWindow != 0 && quint32(AWidget->internalWinId()) == AWindow;
}

// The board window or the camera window: closing frees it, and the ring makes a new one on the next click.
template <typename TForm> class TFormTarget : public IRingToolWindow {
public:
    explicit TFormTarget(TForm* AForm) : FForm(AForm)
    {
        AForm->OnClose = [](TBaseForm*, TCloseAction& AAction) { AAction = caFree; };
    }
    bool Exists() const override { return FForm; }
    quint32 WindowId() const override { return FForm ? quint32(FForm->winId()) : 0; }
    QWidget* Widget() const override { return FForm; }
    void Hide() override { FForm->hide(); }
    void BringToFront() override { TVelorafn::BringToFront(FForm); }
    void SetToolBarAlpha(quint8 AValue) override { FForm->SetToolBarAlpha(AValue); }
    bool Close() override { return FForm->close(); }

protected:
    QPointer<TForm> FForm;
};

class TBoardTarget : public TFormTarget<TBoardForm> {
public:
    using TFormTarget::TFormTarget;
    bool IsToolBar(quint32 AWindow) const override
    {
        for (const TBoardToolBarForm* Bar : FForm->ToolBars)
            if (IsWindowOf(Bar, AWindow))
                return true;
        return false;
    }
    int GetTool() const override { return FForm->Controller()->GetTool(); }
    quint32 GetPenColor() const override { return FForm->Controller()->GetPenColor(); }
    void SetTool(int ATool) override { FForm->Controller()->SetTool(TWBTool(ATool)); }
    void SetPenColor(quint32 AColor) override { FForm->Controller()->SetPenColor(AColor); }
    bool KeepUnsaved(const QString& AFileName) override { return FForm && FForm->KeepUnsaved(AFileName); }
    bool TakeUnsaved(const QString& AFileName) override { return FForm && FForm->TakeUnsaved(AFileName); }
};

class TVideoCapTarget : public TFormTarget<TVideoCapForm> {
public:
    using TFormTarget::TFormTarget;
    bool IsToolBar(quint32 AWindow) const override
    {
        return IsWindowOf(FForm->GetToolBar(0), AWindow) || IsWindowOf(FForm->GetToolBar(1), AWindow);
    }
    int GetTool() const override { return FForm->GetTool(); }
    quint32 GetPenColor() const override { return FForm->GetPenColor(); }
    void SetTool(int ATool) override { FForm->SetTool(quint8(ATool)); }
    void SetPenColor(quint32 AColor) override { FForm->SetPenColor(AColor); }
};

// A slide-show bar; it lives as long as the ring that owns it.
class TPPTBarTarget : public QObject, public IRingSlideShowBar {
public:
    TPPTBarTarget(QWidget* AOwner, int ASide, IPPTToolBarHost* AHost)
        : FBar(QVCreate<TPPTToolBarForm>(AOwner, quint8(ASide), AHost))
    {
        FBar->installEventFilter(this);
    }
    int GetTool() const override { return FBar ? FBar->Tool : 0; }
    quint32 GetPenColor() const override { return FBar ? FBar->PenColor : 0; }
    void SetTool(int ATool) override { FBar->SetTool(quint8(ATool)); }
    void SetPenColor(quint32 AColor) override { FBar->SetPenColor(AColor); }
    quint32 WindowId() const override { return FBar ? quint32(FBar->internalWinId()) : 0; }
    // Until the bar first shows it has no window; the next tracking tick gives it the owner then. Every
    // tick names the owner: the display is asked only when it changed.
    void SetOwnerWindow(quint32 AWindow) override
    {
        const quint32 Bar = WindowId();
        if (Bar == FOwnerOf.first && AWindow == FOwnerOf.second)
            return;
        TX11fn::SetTransientFor(Bar, AWindow);
        FOwnerOf = {Bar, AWindow};
    }
    // A bar being shown gets the ring as its owner from Qt.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Show)
            FOwnerOf = {0, 0};
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QPointer<TPPTToolBarForm> FBar;
    // The bar's window and the owner last given to it.
    std::pair<quint32, quint32> FOwnerOf{0, 0};
};

} // namespace

TRingParts ProgramRingParts()
{
    TRingParts Parts;
    Parts.NewBoardForm = [](QWidget* AOwner) {
        return std::unique_ptr<IRingToolWindow>(new TBoardTarget(QVCreate<TBoardForm>(AOwner)));
    };
    Parts.NewVideoCapForm = [](QWidget* AOwner) {
        return std::unique_ptr<IRingToolWindow>(new TVideoCapTarget(QVCreate<TVideoCapForm>(AOwner)));
    };
    auto Host = std::make_shared<TPPTToolBarHost>();
    Parts.NewPPTToolBar = [Host](QWidget* AOwner, int ASide) {
        return std::unique_ptr<IRingSlideShowBar>(new TPPTBarTarget(AOwner, ASide, Host.get()));
    };
    return Parts;
}
