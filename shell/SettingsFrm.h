#pragma once

#include "BaseDialogFrm.h"

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTabWidget;
class TSettingsInfo;

// "设置": the opacity of the ring and the tool bars, the folder for recordings and the long-press helper.
// Modeless and never more than one. It edits a copy of the settings; the opacity is previewed through
// OnApply as the slider moves. OK stores and saves the copy; any other way of closing takes the stored
// values back, and OnApply hears the final values in both cases.
class TSettingsForm : public TBaseDialogForm {
    Q_OBJECT
    Q_PROPERTY(QString ResToolPanelAlphaFmt MEMBER ResToolPanelAlphaFmt)

public:
    using TApplyEvent = std::function<void(QObject* ASender, const TSettingsInfo* ASettings)>;

    explicit TSettingsForm(QObject* AOwner = nullptr);
    ~TSettingsForm() override;

    // Opens the dialog, or brings the open one to the front, which keeps its owner and callback.
    static TSettingsForm* Execute(QObject* AOwner, TApplyEvent AOnApply);

    void DoApply();
    void LoadControls();
    // The slider runs against the opacity: its left end (30) is opaque.
    int AlphaToPosition(int AAlpha) const;
    int PositionToAlpha() const;
    // The caption names transparency: 0 at the opaque left end, 100 at the right end ("全透明").
    int TransparencyPercent() const;
    void UpdateAlphaCaption();

    // Set by OK; decides what closing does.
    bool Confirmed = false;
    TApplyEvent OnApply;
    std::unique_ptr<TSettingsInfo> WorkSettings;
    QString ResToolPanelAlphaFmt;

    QTabWidget* pcSettings;
    QWidget* tsGeneral;
    QGroupBox* gbxAlphaValue;
    QSlider* trbGeneralAlpha;
    QWidget* tsRecord;
    QLabel* lblRecordSavePath;
    QLineEdit* edtRecordSavePath;
    QPushButton* btnRecordSavePath;
    QWidget* tsMouse;
    QComboBox* cbxMouseHookMode;
    QComboBox* cbxMouseHookDelay;

    void btnRecordSavePathClick();

protected:
    void Create() override;
    void Translate() override;
    void DoClose(TCloseAction& AAction) override;

private:
    void BuildGeneralPage();
    void BuildRecordPage();
    void BuildMousePage();
    void trbGeneralAlphaChange();
    void edtRecordSavePathChange();
    void cbxMouseHookModeChange();
    void cbxMouseHookDelayChange();
};
