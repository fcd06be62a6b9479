/*
 * Implements the window base. Every form is listed from construction to destruction and deleted
 * when its owner is destroyed, and Create runs once through AfterConstruction. A modal run shows
 * the form with window or application modality and spins a local event loop until SetModalResult
 * or closeEvent gives a result. Each result passes through CloseModal, which may veto it by
 * setting the result back to 0, and the loop then waits again. showEvent centres forms set to
 * poScreenCenter.
 */
#include "BaseFrm.h"

#include "QVApplication.h"
#include "QVExceptions.h"
#include "QVFormfn.h"
#include "QVLangUtils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>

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
    setWindowTitle(TQVFormfn::ApplicationTitle());
    move(95, 76);
    resize(588, 369);
    if (AOwner)
        connect(AOwner, &QObject::destroyed, this, [this] { delete this; });
    FormList().append(this);
}

TBaseForm::~TBaseForm()
{
    FormList().removeOne(this);
    // Quitting lets RunModal return; its QPointer sees the form is gone and gives 2.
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
    setFont(TQVFormfn::MenuFont());
    TQVFormfn::SetParentFont(this);
    TQVFormfn::SetDoubleBuffered(this);
    Translate();
}

void TBaseForm::Translate()
{
    if (TQVTranslator* Global = Translator())
        Global->TranslateComponent(this);
}

int TBaseForm::ShowModal()
{
    return RunModal(qobject_cast<QWidget*>(FOwner.data()));
}

int TBaseForm::RunModal(QWidget* AOwner)
{
    // Top is null without an owner widget, which makes the run application-modal below.
    QWidget* Top = AOwner ? AOwner->window() : nullptr;
    // For the run the form's window is owned by the owner's top-level window: Qt blocks the windows a
    // window-modal one is owned by.
    winId();
    const QPointer<QWindow> Window = windowHandle();
    const QPointer<QWindow> OldParent = Window->transientParent();
    if (Top) {
        Top->winId();
        Window->setTransientParent(Top->windowHandle());
    }
    // Restores the earlier transient parent on every way out, including the throw below.
    const auto RestoreParent = qScopeGuard([&] {
        if (Window)
            Window->setTransientParent(OldParent);
    });
    if (isVisible() || !isEnabled() || FModalRun)
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));

    if (QWidget* Grabber = QWidget::mouseGrabber())
        Grabber->releaseMouse();
    const QPointer<TBaseForm> Form = this;
    QPointer<QWidget> Active = QApplication::activeWindow();
    // A cursor the caller had overridden is covered by an arrow for the run and restored
    // afterwards.
    const bool CursorSet = QGuiApplication::overrideCursor() != nullptr;
    if (CursorSet)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const Qt::WindowModality OldModality = windowModality();
    QEventLoop Loop;
    FModalRun = true;
    FModalLoop = &Loop;
    // A result left from an earlier run would otherwise end this one at once.
    FModalResult = 0;
    setWindowModality(Top ? Qt::WindowModal : Qt::ApplicationModal);
    // Runs on return: it undoes the run's state unless the form was deleted, and reactivates the
    // window that was active before.
    const auto Release = qScopeGuard([&] {
        if (Form) {
            Form->hide();
            Form->setWindowModality(OldModality);
            Form->FModalLoop = nullptr;
            Form->FModalRun = false;
        }
        if (CursorSet)
            QGuiApplication::restoreOverrideCursor();
        if (Active)
            Active->activateWindow();
    });
    show();

    // A result set before the wait skips it. When CloseModal vetoes the close it resets the result
    // to 0, and the loop waits again.
    for (;;) {
        if (Form->FModalResult == 0) {
            Loop.exec(QEventLoop::DialogExec);
            if (!Form)
                break;
            // Only an ending program leaves the loop without a result.
            if (Form->FModalResult == 0) {
                Form->FModalResult = 2;
                break;
            }
        }
        Form->CloseModal();
        if (!Form || Form->FModalResult != 0)
            break;
    }
    // The earlier window is reactivated only when this form still had the activation, so a window
    // the user moved to keeps it.
    if (!Form || QApplication::activeWindow() != Form)
        Active = nullptr;
    return Form ? Form->FModalResult : 2;
}

void TBaseForm::CloseModal()
{
    try {
        TCloseAction Action = caNone;
        // A false CloseQuery leaves caNone. Otherwise the handler may choose an action; caMinimize
        // and caHide both keep the result and end the run.
        if (CloseQuery()) {
            Action = caHide;
            DoClose(Action);
        }
        if (Action == caNone)
            FModalResult = 0;
        else if (Action == caFree)
            deleteLater();
    } catch (const std::exception& E) {
        // The form stays open and the run goes on.
        FModalResult = 0;
        TQVApplication::HandleException(E);
    }
}

void TBaseForm::SetModalResult(int AValue)
{
    FModalResult = AValue;
    // A result of 0 is stored without ending the loop.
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
    // A show that comes from the window system keeps the form where it is.
    if (FPosition != poScreenCenter || AEvent->spontaneous())
        return;
    // A dialog of the ring opens on the ring's monitor, inside its work area.
    const auto* Owner = qobject_cast<const QWidget*>(FOwner.data());
    const QScreen* Screen = Owner ? TQVFormfn::MonitorOf(Owner) : QGuiApplication::primaryScreen();
    if (Screen) {
        // The centre is taken over the whole monitor; the work area and that top-left corner are
        // passed to KeepInside.
        const QRect Area = Screen->geometry();
        const QSize Size = frameGeometry().size();
        TQVFormfn::KeepInside(this, Screen->availableGeometry(),
                             {Area.left() + (Area.width() - Size.width()) / 2,
                              Area.top() + (Area.height() - Size.height()) / 2});
    }
}
