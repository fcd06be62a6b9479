/*
 * Implements the frame base. The constructor parents the frame to a widget owner, or deletes it
 * with any other owner. Create, run once through AfterConstruction, names the frame, sets its font
 * and texts and, when it has a parent, watches the parent's resizes so the frame keeps filling the
 * parent's contents area.
 */
#include "BaseFram.h"

#include "QVLangUtils.h"
#include "QVVclUtils.h"

#include <QEvent>
#include <QLayout>

TBaseFrame::TBaseFrame(QObject* AOwner) : QWidget(qobject_cast<QWidget*>(AOwner)), FOwner(AOwner)
{
    resize(320, 240);
    if (AOwner && !AOwner->isWidgetType())
        connect(AOwner, &QObject::destroyed, this, [this] { delete this; });
}

void TBaseFrame::AfterConstruction()
{
    if (FCreated)
        return;
    FCreated = true;
    Create();
}

void TBaseFrame::Create()
{
    setObjectName(QString::fromLatin1(metaObject()->className()) + QString::number(quintptr(this)));
    if (QWidget* Parent = parentWidget()) {
        Parent->installEventFilter(this);
        FillParent();
        show();
    }
    setFont(TQVVclfn::MenuFont());
    TQVVclfn::SetParentFont(this);
    TQVVclfn::SetDoubleBuffered(this);
    Translate();
}

void TBaseFrame::Translate()
{
    if (TQVTranslator* Global = Translator())
        Global->TranslateComponent(this);
}

bool TBaseFrame::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == parentWidget() && AEvent->type() == QEvent::Resize)
        FillParent();
    return QWidget::eventFilter(AWatched, AEvent);
}

void TBaseFrame::FillParent()
{
    QWidget* Parent = parentWidget();
    // When the parent's layout holds the frame, that layout places it.
    if (!Parent || (Parent->layout() && Parent->layout()->indexOf(this) >= 0))
        return;
    setGeometry(Parent->contentsRect());
}
