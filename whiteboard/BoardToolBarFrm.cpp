/*
 * A frameless tool window holding a vertical tool bar of eight actions, whose effects and states
 * come from callbacks in TBoardToolBarActions. The constructor builds the actions with AddAction,
 * hides the settings action, applies the item style and wires each trigger to its callback. It
 * then fixes the window to BarHeight and at least DockWidth. Create applies the configured opacity
 * and the first enabled and checked states. UpdateActions has to be called again whenever the page
 * index or panel visibility changes. paintEvent draws the dock picture, and the inner bar paints
 * nothing, so that picture shows behind the buttons.
 */
#include "BoardToolBarFrm.h"

#include "IconsFrm.h"
#include "VeloraControls.h"
#include "VeloraInfos.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

namespace {

// The bar's buttons stand on the dock's picture, which the window paints. The style's margins and
// spacing would take more than the bar's height leaves beside its buttons and push the last one into the
// overflow menu: the buttons stand edge to edge instead, also after the style changed.
class TClearToolBar : public QToolBar {
public:
    explicit TClearToolBar(QWidget* AParent) : QToolBar(AParent) { Tighten(); }

protected:
    void paintEvent(QPaintEvent*) override {}
    bool event(QEvent* AEvent) override
    {
        // The base handles the event first, so the style's own margins and spacing are already set
        // when Tighten overwrites them. The base result is returned unchanged.
        const bool Result = QToolBar::event(AEvent);
        if (AEvent->type() == QEvent::StyleChange)
            Tighten();
        return Result;
    }

private:
    void Tighten()
    {
        layout()->setContentsMargins(0, 0, 0, 0);
        // Each button is at least 40 pixels tall, and seven stay visible because the settings
        // action is hidden. That takes at least 280 of the 284 pixels, so any style spacing would
        // overflow.
        layout()->setSpacing(0);
    }
};

} // namespace

TBoardToolBarForm::TBoardToolBarForm(QWidget* AOwner, TBoardToolBarActions AActions)
    : TBaseNoActivateForm(AOwner), FActions(std::move(AActions))
{
    // A window of its own owned by the board window: the window manager keeps it above the board and
    // minimises it with it.
    setParent(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    tbToolBar = new TClearToolBar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setOrientation(Qt::Vertical);
    tbToolBar->setMovable(false);
    tbToolBar->setFloatable(false);
    tbToolBar->setContentsMargins(0, 0, 0, 0);
    // Without an icon form the bar keeps the style's icon size, and AddAction leaves the actions
    // without icons.
    if (const TIconsForm* Icons = IconsForm())
        tbToolBar->setIconSize(QSize(Icons->pilBoard.Width, Icons->pilBoard.Height));
    // The third argument is the picture's index in pilBoard. The order of these calls sets the
    // buttons' order from top to bottom.
    acPageHome = AddAction("acPageHome", QStringLiteral("首页"), 5);
    acPageUp = AddAction("acPageUp", QStringLiteral("上一页"), 7);
    acPageDown = AddAction("acPageDown", QStringLiteral("下一页"), 6);
    acSettings = AddAction("acSettings", QStringLiteral("页面设置"), 4);
    acResource = AddAction("acResource", QStringLiteral("索引区"), 3);
    // Checkable so that UpdateActions can show whether the resource panel is open.
    acResource->setCheckable(true);
    acOpen = AddAction("acOpen", QStringLiteral("打开"), 2);
    acInsert = AddAction("acInsert", QStringLiteral("插入"), 1);
    acSave = AddAction("acSave", QStringLiteral("保存"), 0);
    // The settings stay reachable through the board window only.
    acSettings->setVisible(false);
    TMySpTBXItemStyle::Apply(tbToolBar);

    // Each lambda calls its callback directly. Every std::function used here must be set, or the
    // call throws std::bad_function_call.
    connect(acPageHome, &QAction::triggered, this, [this] { FActions.PageHome(); });
    connect(acPageUp, &QAction::triggered, this, [this] { FActions.PageUp(); });
    connect(acPageDown, &QAction::triggered, this, [this] { FActions.PageDown(); });
    connect(acSettings, &QAction::triggered, this, [this] { FActions.Settings(); });
    connect(acResource, &QAction::triggered, this, [this] { FActions.Resource(); });
    connect(acOpen, &QAction::triggered, this, [this] { FActions.Open(); });
    connect(acInsert, &QAction::triggered, this, [this] { FActions.Insert(); });
    connect(acSave, &QAction::triggered, this, [this] { FActions.Save(); });

    // adjustSize runs first so that sizeHint accounts for the buttons just added.
    tbToolBar->adjustSize();
    // A bar whose hint is 40 wide gives a 44-wide window; a wider hint wins.
    const int Width = std::max(DockWidth, tbToolBar->sizeHint().width());
    tbToolBar->setGeometry(0, 0, Width, BarHeight);
    setFixedSize(Width, BarHeight);
}

QAction* TBoardToolBarForm::AddAction(const char* AName, const QString& ACaption, int AImageIndex)
{
    // Parented to the form, so the action is deleted with it.
    auto* Action = new QAction(ACaption, this);
    Action->setObjectName(QLatin1String(AName));
    Action->setToolTip(ACaption);
    if (const TIconsForm* Icons = IconsForm())
        Action->setIcon(Icons->pilBoard.Icons(AImageIndex));
    tbToolBar->addAction(Action);
    // widgetForAction returns the button created for the action, or null if there is none.
    if (QWidget* Button = tbToolBar->widgetForAction(Action))
        Button->setMinimumSize(40, 40);
    return Action;
}

void TBoardToolBarForm::Create()
{
    TBaseNoActivateForm::Create();
    // The opacity from the general settings replaces the default of 128 before the first states
    // are applied.
    SetAlphaBlendValue(AppInfo().GetSettingsInfo()->GetGeneralSettings()->GetToolBarAlphaValue());
    UpdateActions();
}

void TBoardToolBarForm::UpdateActions()
{
    const int PageIndex = FActions.PageIndex();
    // For any index of 0 or more, both tests give the same answer: off on the first page only.
    acPageHome->setEnabled(PageIndex != 0);
    acPageUp->setEnabled(PageIndex >= 1);
    acResource->setChecked(FActions.ResourceVisible());
}

void TBoardToolBarForm::SetAlphaBlendValue(uchar AValue)
{
    FAlphaBlendValue = AValue;
    // The value is scaled to Qt's 0 to 1 range, e.g. 255 gives 1.0 and 128 about 0.5.
    setWindowOpacity(AValue / 255.0);
}

void TBoardToolBarForm::paintEvent(QPaintEvent* AEvent)
{
    QPainter Painter(this);
    const TIconsForm* Icons = IconsForm();
    // The picture is tiled over a strip DockWidth wide and the full height. Without it, the whole
    // window is filled with the palette's window colour.
    if (Icons && !Icons->tbBackground.isNull())
        Painter.drawTiledPixmap(QRect(0, 0, DockWidth, height()), Icons->tbBackground);
    else
        Painter.fillRect(rect(), palette().window());
}
