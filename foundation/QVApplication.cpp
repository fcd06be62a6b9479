/*
 * Routes exceptions that escape event delivery to an error box. notify catches them, and
 * HandleException turns each into a message and shows it over the active modal window, the active
 * window or the main form. When called from another thread it queues the message to the
 * application's thread. Terminate records the request and leaves the event loop.
 */
#include "QVApplication.h"

#include "QVExceptions.h"
#include "QVFormfn.h"
#include "QVWinfn.h"

#include <QPointer>
#include <QThread>
#include <QWidget>

namespace {

bool TerminateAsked = false;
// An error reported while a box is already open is only logged.
bool ShowingError = false;

QString MessageOf(const std::exception& AError)
{
    if (const auto* Own = dynamic_cast<const Exception*>(&AError))
        return Own->Message();
    return QString::fromUtf8(AError.what());
}

QWidget* ActiveWindow()
{
    if (QWidget* Modal = QApplication::activeModalWidget())
        return Modal;
    if (QWidget* Active = QApplication::activeWindow())
        return Active;
    return TQVFormfn::MainForm();
}

void ShowError(const QString& AMessage)
{
    if (ShowingError) {
        qWarning().noquote() << "Error:" << AMessage;
        return;
    }
    ShowingError = true;
    QWidget* Owner = ActiveWindow();
    // The owner's top-level window is passed as a native handle, or 0 when there is no window.
    TQVWinfn::MessageBox(Owner ? quint32(Owner->window()->winId()) : 0, AMessage,
                         TQVFormfn::ApplicationTitle(), TQVWinfn::mbOk | TQVWinfn::mbIconError);
    ShowingError = false;
}

} // namespace

TQVApplication::TQVApplication(int& AArgc, char** AArgv) : QApplication(AArgc, AArgv) {}

bool TQVApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const std::exception& E) {
        HandleException(E);
    } catch (...) {
        HandleException(QStringLiteral("Unknown error"));
    }
    // Once an exception has been reported, the event counts as not handled.
    return false;
}

void TQVApplication::HandleException(const std::exception& AError)
{
    HandleException(MessageOf(AError));
}

void TQVApplication::HandleException(const QString& AMessage)
{
    auto* App = qobject_cast<TQVApplication*>(QCoreApplication::instance());
    if (!App) {
        qWarning().noquote() << "Error:" << AMessage;
        return;
    }
    // Widgets may be used only from the application's thread, so the box is queued to it.
    if (QThread::currentThread() != App->thread()) {
        QMetaObject::invokeMethod(
            App, [AMessage] { ShowError(AMessage); }, Qt::QueuedConnection);
        return;
    }
    ShowError(AMessage);
}

void TQVApplication::Terminate()
{
    TerminateAsked = true;
    QCoreApplication::exit(0);
}

bool TQVApplication::Terminated()
{
    return TerminateAsked;
}
