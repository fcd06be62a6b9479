#pragma once

#include "BaseNoActivateFrm.h"

#include <functional>

class QAction;
class QToolBar;

// What the bar's buttons do and what they show, given by the window that owns the bar.
struct TBoardToolBarActions {
    std::function<void()> PageHome;
    std::function<void()> PageUp;
    std::function<void()> PageDown;
    std::function<void()> Settings;
    std::function<void()> Resource;
    std::function<void()> Open;
    std::function<void()> Insert;
    std::function<void()> Save;
    std::function<int()> PageIndex;
    std::function<bool()> ResourceVisible;
};

// One of the two translucent bars at the board window's left and right edges: page moves, the resource
// panel, open, insert and save. It never takes the focus, stays above the board window and goes with it.
class TBoardToolBarForm : public TBaseNoActivateForm {
    Q_OBJECT

public:
    static constexpr int BarHeight = 284;
    static constexpr int DockWidth = 44;

    TBoardToolBarForm(QWidget* AOwner, TBoardToolBarActions AActions);

    // The enabled and checked states from the board window's page and panel.
    void UpdateActions();
    // 0 transparent to 255 opaque.
    void SetAlphaBlendValue(uchar AValue);
    uchar GetAlphaBlendValue() const { return FAlphaBlendValue; }

    QToolBar* tbToolBar;
    QAction* acPageHome;
    QAction* acPageUp;
    QAction* acPageDown;
    QAction* acSettings;
    QAction* acResource;
    QAction* acOpen;
    QAction* acInsert;
    QAction* acSave;

protected:
    void Create() override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QAction* AddAction(const char* AName, const QString& ACaption, int AImageIndex);

    TBoardToolBarActions FActions;
    uchar FAlphaBlendValue = 128;
};
