/*
 * A colour swatch widget and a modal dialog that edits a board's page colour. Execute creates the
 * dialog and copies the caller's settings into the dialog's own TWBCanvasInfo. It shows the page
 * colour on the swatch, runs the dialog modally, and copies the result back only on confirmation.
 * The button opens a Qt colour dialog seeded with the current colour; an accepted choice goes into
 * the working copy and repaints the swatch.
 */
#include "BoardSettingsFrm.h"

#include "VeloraInfos.h"

#include <QColorDialog>
#include <QPainter>
#include <QPushButton>

void TColorSwatch::SetColor(quint32 AValue)
{
    FColor = AValue;
    // update() only schedules a repaint, so the new colour appears on the next paint event.
    update();
}

void TColorSwatch::paintEvent(QPaintEvent* AEvent)
{
    QPainter Painter(this);
    Painter.setPen(Qt::black);
    // Only the low 24 bits reach fromRgb, so the alpha byte is ignored and the fill is always
    // opaque.
    Painter.setBrush(QColor::fromRgb(FColor & 0xFFFFFF));
    // QPainter's outline is one pixel wider than the rectangle it is given.
    Painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TBoardSettingsForm::TBoardSettingsForm(QObject* AOwner)
    : TBaseDialogForm(AOwner), FSettings(std::make_unique<TWBCanvasInfo>())
{
    setWindowTitle(QStringLiteral("白板设置"));
    resize(300, 140);
    btnBgColor = new QPushButton(QStringLiteral("背景颜色"), pnlBkClient);
    btnBgColor->setObjectName(QStringLiteral("btnBgColor"));
    btnBgColor->setGeometry(24, 32, 105, 25);
    pbBgColor = new TColorSwatch(pnlBkClient);
    pbBgColor->setObjectName(QStringLiteral("pbBgColor"));
    pbBgColor->resize(33, 33);
    // Centred vertically on the button, beside it.
    pbBgColor->move(btnBgColor->x() + btnBgColor->width() + 12,
                    btnBgColor->y() + (btnBgColor->height() - pbBgColor->height()) / 2);
    connect(btnBgColor, &QPushButton::clicked, this, &TBoardSettingsForm::btnBgColorClick);
}

TBoardSettingsForm::~TBoardSettingsForm() = default;

bool TBoardSettingsForm::Execute(QObject* AOwner, TWBCanvasInfo* ASettings)
{
    // The unique_ptr deletes the dialog on every return path.
    std::unique_ptr<TBoardSettingsForm> Dialog(QVCreate<TBoardSettingsForm>(AOwner));
    Dialog->FSettings->Assign(ASettings);
    Dialog->pbBgColor->SetColor(Dialog->FSettings->GetPageColor());
    // Only a modal result of 1 counts as confirmation; any other result leaves ASettings as it
    // was.
    const bool Result = Dialog->ShowModal() == 1;
    if (Result)
        ASettings->Assign(Dialog->FSettings.get());
    return Result;
}

void TBoardSettingsForm::btnBgColorClick()
{
    QColorDialog Dialog(QColor::fromRgb(FSettings->GetPageColor() & 0xFFFFFF), this);
    // Qt's own dialog, which can be owned and placed like every other dialog of the program.
    Dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (Dialog.exec() != QDialog::Accepted)
        return;
    // The alpha from the dialog is masked off and replaced by 0xFF, e.g. 0x80336699 becomes
    // 0xFF336699.
    FSettings->SetPageColor(0xFF000000u | (Dialog.selectedColor().rgb() & 0xFFFFFF));
    pbBgColor->SetColor(FSettings->GetPageColor());
}
