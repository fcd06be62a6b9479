#pragma once

#include "BaseFrm.h"

class QFrame;
class QPushButton;

// Base of the dialogs: a client area that derived dialogs fill (pnlBkClient) above a row of OK, Cancel
// and Apply buttons (pnlButtons). OK gives the modal result 1, Cancel 2; Enter clicks the default
// button, Esc clicks Cancel or, when it is not shown, closes the dialog. The size is fixed while shown.
class TBaseDialogForm : public TBaseForm {
    Q_OBJECT

public:
    explicit TBaseDialogForm(QObject* AOwner = nullptr);

    // 0 shows OK alone, 1 OK and Cancel, 2 OK, Cancel and Apply.
    quint8 GetButtonMode() const { return FButtonMode; }
    void SetButtonMode(quint8 AValue);
    // Places and shows the buttons for the current mode, right-aligned with gaps of 8 pixels.
    void LayoutButtons();

    // Sees every key pressed in the dialog before its controls do (key preview); may change the key,
    // and a key of 0 is swallowed.
    std::function<void(TBaseDialogForm* ASender, int& AKey, Qt::KeyboardModifiers AShift)> OnKeyDown;

    QPushButton* btnApply;
    QPushButton* btnCancel;
    QPushButton* btnOk;
    QFrame* bvlButtons;
    QWidget* pnlBkClient;
    QWidget* pnlButtons;

protected:
    // Mode 1, then the buttons' layout.
    void Create() override;
    // The key event first, then the Alt and Tab repaint.
    virtual void KeyDown(int& AKey, Qt::KeyboardModifiers AShift);

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    void AlignPanels();

    quint8 FButtonMode = 1;
    int FAnchorWidth = 0; // client width the buttons were last placed for
};
