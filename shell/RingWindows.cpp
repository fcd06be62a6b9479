#include "RingWindows.h"

#include "PPT.h"
#include "PPTToolBarFrm.h"
#include "PPTToolBarHost.h"
#include "WBTools.h"
#include "X11fn.h"

#include <QPointer>

namespace {

static_assert(rtSelect == wtSelect && rtBrush == wtPaiPen && rtEraser == wtEraser);

// A slide-show bar; it lives as long as the ring that owns it.
class TPPTBarTarget : public IRingSlideShowBar {
public:
    TPPTBarTarget(QWidget* AOwner, int ASide, IPPTToolBarHost* AHost)
        : FBar(QVCreate<TPPTToolBarForm>(AOwner, quint8(ASide), AHost))
    {
    }
    int GetTool() const override { return FBar ? FBar->Tool : 0; }
    quint32 GetPenColor() const override { return FBar ? FBar->PenColor : 0; }
    void SetTool(int ATool) override { FBar->SetTool(quint8(ATool)); }
    void SetPenColor(quint32 AColor) override { FBar->SetPenColor(AColor); }
    quint32 WindowId() const override { return FBar ? quint32(FBar->internalWinId()) : 0; }
    // Until the bar first shows it has no window; the next tracking tick gives it the owner then.
    void SetOwnerWindow(quint32 AWindow) override { TX11fn::SetTransientFor(WindowId(), AWindow); }

private:
    QPointer<TPPTToolBarForm> FBar;
};

class TPPTPresentation : public IRingPresentation {
public:
    bool IsSlideShowWindow(quint32 AWindow) const override { return TPPTInfo::IsSlideShowWindow(AWindow); }
    bool IsPowerPointWindow(quint32 AWindow) const override { return TPPTInfo::IsPowerPointWindow(AWindow); }
    bool CanCreatePowerPoint() override { return TPPTInfo::CanCreatePowerPoint(); }
    bool IsPowerPointRunning() override { return TPPTInfo::IsPowerPointRunning(); }
    void ShowPowerPoint() override { TPPTInfo::ShowPowerPoint(); }
    void OpenPresentation(const QString& AFileName) override { TPPTInfo::OpenPresentation(AFileName); }
};

} // namespace

TRingParts ProgramRingParts()
{
    TRingParts Parts;
    auto Host = std::make_shared<TPPTToolBarHost>();
    Parts.NewPPTToolBar = [Host](QWidget* AOwner, int ASide) {
        return std::unique_ptr<IRingSlideShowBar>(new TPPTBarTarget(AOwner, ASide, Host.get()));
    };
    Parts.PPTInfo = std::make_shared<TPPTPresentation>();
    return Parts;
}
