#include "BaseDialogFrm.h"

#include "QVVclUtils.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

namespace {

const int ButtonPanelHeight = 41;
const int ButtonGap = 8;

QPushButton* NewButton(QWidget* AParent, const char* AName, const QString& ACaption, int ALeft)
{
    auto* Button = new QPushButton(ACaption, AParent);
    Button->setObjectName(QLatin1String(AName));
    Button->setGeometry(ALeft, 8, 75, 25);
    return Button;
}

QWidget* NewPanel(QWidget* AParent, const char* AName)
{
    auto* Panel = new QWidget(AParent);
    Panel->setObjectName(QLatin1String(AName));
    Panel->setAutoFillBackground(true);
    return Panel;
}

bool CanClick(const QPushButton* AButton)
{
    return AButton->isVisible() && AButton->isEnabled();
}

} // namespace

TBaseDialogForm::TBaseDialogForm(QObject* AOwner) : TBaseForm(AOwner)
{
    // A fixed dialog frame: title and close box only; the size is fixed while shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    move(515, 140);
    resize(475, 340);
    SetPosition(poScreenCenter);

    // Made first, so the buttons come first in the tab order.
    pnlButtons = NewPanel(this, "pnlButtons");
    bvlButtons = new QFrame(pnlButtons);
    bvlButtons->setObjectName(QStringLiteral("bvlButtons"));
    bvlButtons->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    btnOk = NewButton(pnlButtons, "btnOk", QStringLiteral("确定"), 232);
    btnOk->setDefault(true);
    btnCancel = NewButton(pnlButtons, "btnCancel", QStringLiteral("取消"), 312);
    btnApply = NewButton(pnlButtons, "btnApply", QStringLiteral("应用"), 392);
    pnlBkClient = NewPanel(this, "pnlBkClient");
    pnlBkClient->setContentsMargins(8, 8, 8, 8);

    connect(btnOk, &QPushButton::clicked, this, [this] { SetModalResult(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(2); });
    FAnchorWidth = width();
    AlignPanels();
    // Key preview: the dialog sees the keys of its controls first.
    qApp->installEventFilter(this);
}

void TBaseDialogForm::Create()
{
    TBaseForm::Create();
    FButtonMode = 1;
    LayoutButtons();
}

void TBaseDialogForm::SetButtonMode(quint8 AValue)
{
    if (AValue == FButtonMode)
        return;
    FButtonMode = AValue;
    LayoutButtons();
}

void TBaseDialogForm::LayoutButtons()
{
    if (FButtonMode > 2)
        return;
    // Right to left: the last shown button sits 8 pixels from the right edge.
    QList<QPushButton*> Shown = {btnOk, btnCancel, btnApply};
    Shown.resize(FButtonMode + 1);
    int Right = width() - ButtonGap;
    for (qsizetype I = Shown.size() - 1; I >= 0; --I) {
        Shown[I]->move(Right - Shown[I]->width(), Shown[I]->y());
        Right = Shown[I]->x() - ButtonGap;
    }
    for (QPushButton* Button : {btnOk, btnCancel, btnApply})
        Button->setVisible(Shown.contains(Button));
    FAnchorWidth = width();
}

void TBaseDialogForm::KeyDown(int& AKey, Qt::KeyboardModifiers AShift)
{
    if (OnKeyDown)
        OnKeyDown(this, AKey, AShift);
    TQVVclfn::RepaintOnAltTab(this, AShift, AKey);
}

bool TBaseDialogForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::KeyPress || !AWatched->isWidgetType())
        return TBaseForm::eventFilter(AWatched, AEvent);
    // A key goes first to the focus widget (the window itself when none has the focus), then up to its
    // parents while nobody takes it: preview it once, at its first receiver.
    auto* Receiver = static_cast<QWidget*>(AWatched);
    QWidget* First = QApplication::focusWidget() ? QApplication::focusWidget() : Receiver->window();
    if (Receiver != First || Receiver->window() != this)
        return TBaseForm::eventFilter(AWatched, AEvent);
    auto* Event = static_cast<QKeyEvent*>(AEvent);
    int Key = Event->key();
    KeyDown(Key, Event->modifiers());
    return Key == 0;
}

void TBaseDialogForm::keyPressEvent(QKeyEvent* AEvent)
{
    const Qt::KeyboardModifiers Shift = AEvent->modifiers() & ~Qt::KeypadModifier;
    if (Shift != Qt::NoModifier)
        return TBaseForm::keyPressEvent(AEvent);
    switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused button is the one Enter clicks, else the default button.
        if (auto* Focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            Focused && Focused->window() == this && CanClick(Focused))
            Focused->click();
        else if (CanClick(btnOk) && btnOk->isDefault())
            btnOk->click();
        return;
    case Qt::Key_Escape:
        if (CanClick(btnCancel))
            btnCancel->click();
        else
            close();
        return;
    default:
        TBaseForm::keyPressEvent(AEvent);
    }
}

void TBaseDialogForm::resizeEvent(QResizeEvent* AEvent)
{
    TBaseForm::resizeEvent(AEvent);
    AlignPanels();
    // The buttons keep their distance from the right edge.
    const int Shift = width() - FAnchorWidth;
    for (QPushButton* Button : {btnOk, btnCancel, btnApply})
        Button->move(Button->x() + Shift, Button->y());
    FAnchorWidth = width();
}

void TBaseDialogForm::showEvent(QShowEvent* AEvent)
{
    if (!AEvent->spontaneous())
        setFixedSize(size());
    TBaseForm::showEvent(AEvent);
}

void TBaseDialogForm::hideEvent(QHideEvent* AEvent)
{
    // Code may resize a hidden dialog.
    if (!AEvent->spontaneous()) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    TBaseForm::hideEvent(AEvent);
}

void TBaseDialogForm::AlignPanels()
{
    const int Width = width();
    const int ButtonsHeight = pnlButtons->isHidden() ? 0 : ButtonPanelHeight;
    pnlButtons->setGeometry(0, height() - ButtonsHeight, Width, ButtonsHeight);
    bvlButtons->setGeometry(0, 0, Width, 2);
    pnlBkClient->setGeometry(0, 0, Width, height() - ButtonsHeight);
}
