#pragma once

#include "BaseDialogFrm.h"

#include <memory>

class QPushButton;
class TWBCanvasInfo;

// Shows a colour as a black-framed rectangle over its whole area.
class TColorSwatch : public QWidget {
    Q_OBJECT

public:
    explicit TColorSwatch(QWidget* AParent = nullptr) : QWidget(AParent) {}

    // 0xAARRGGBB; the alpha is not shown.
    quint32 GetColor() const { return FColor; }
    void SetColor(quint32 AValue);

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    quint32 FColor = 0;
};

// "白板设置": the board's page colour, edited on a copy of the board settings.
class TBoardSettingsForm : public TBaseDialogForm {
    Q_OBJECT

public:
    explicit TBoardSettingsForm(QObject* AOwner = nullptr);
    ~TBoardSettingsForm() override;

    // Edits ASettings in a dialog owned by AOwner; they change only when the user confirms with OK.
    static bool Execute(QObject* AOwner, TWBCanvasInfo* ASettings);

    // The colour dialog: starts on the page colour, stores the chosen one as an opaque colour.
    void btnBgColorClick();
    TWBCanvasInfo* WorkingCopy() const { return FSettings.get(); }

    QPushButton* btnBgColor;
    TColorSwatch* pbBgColor;

private:
    std::unique_ptr<TWBCanvasInfo> FSettings;
};
