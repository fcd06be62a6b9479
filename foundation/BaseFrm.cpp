#include "BaseFrm.h"

#include "QVLangUtils.h"
#include "QVVclUtils.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

namespace {

QList<TBaseForm*>& FormList()
{
    static QList<TBaseForm*> List;
    return List;
}

} // namespace

TBaseForm::TBaseForm(QObject* AOwner) : QWidget(nullptr), FOwner(AOwner)
{
    // The window manager lists every window under the program's name until the window names itself.
    setWindowTitle(TQVVclfn::ApplicationTitle());
    move(95, 76);
    resize(588, 369);
    if (AOwner)
        connect(AOwner, &QObject::destroyed, this, [this] { delete this; });
    FormList().append(this);
}

TBaseForm::~TBaseForm()
{
    FormList().removeOne(this);
    if (FModalLoop)
        FModalLoop->quit();
}

void TBaseForm::AfterConstruction()
{
    if (FCreated)
        return;
    FCreated = true;
    Create();
}

void TBaseForm::Create()
{
    // The translator passes over unnamed components; a form is named like its class without the T.
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(metaObject()->className()).mid(1));
    setFont(TQVVclfn::MenuFont());
    TQVVclfn::SetParentFont(this);
    TQVVclfn::SetDoubleBuffered(this);
    Translate();
}

void TBaseForm::Translate()
{
    if (TQVTranslator* Global = Translator())
        Global->TranslateComponent(this);
}

int TBaseForm::ShowModal()
{
    return TQVVclfn::ShowModalTo(this, qobject_cast<QWidget*>(FOwner.data()));
}

void TBaseForm::SetModalResult(int AValue)
{
    FModalResult = AValue;
    if (AValue != 0 && FModalLoop)
        FModalLoop->quit();
}

const QList<TBaseForm*>& TBaseForm::Forms()
{
    return FormList();
}

void TBaseForm::DoClose(TCloseAction& AAction)
{
    if (OnClose)
        OnClose(this, AAction);
}

void TBaseForm::closeEvent(QCloseEvent* AEvent)
{
    // A modal form is closed by its modal run, which asks CloseQuery and DoClose.
    if (FModalRun) {
        SetModalResult(2);
        AEvent->ignore();
        return;
    }
    TCloseAction Action = caHide;
    if (CloseQuery())
        DoClose(Action);
    else
        Action = caNone;
    switch (Action) {
    case caNone:
        AEvent->ignore();
        break;
    case caHide:
        AEvent->accept();
        break;
    case caMinimize:
        AEvent->ignore();
        showMinimized();
        break;
    case caFree:
        AEvent->accept();
        deleteLater();
        break;
    }
}

void TBaseForm::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    if (FPosition != poScreenCenter || AEvent->spontaneous())
        return;
    // A dialog of the ring opens on the ring's monitor, inside its work area.
    const auto* Owner = qobject_cast<const QWidget*>(FOwner.data());
    const QScreen* Screen = Owner ? Owner->window()->screen() : QGuiApplication::primaryScreen();
    if (Screen) {
        const QRect Area = Screen->geometry();
        const QSize Size = frameGeometry().size();
        TQVVclfn::KeepInside(this, Screen->availableGeometry(),
                             {Area.left() + (Area.width() - Size.width()) / 2,
                              Area.top() + (Area.height() - Size.height()) / 2});
    }
}
