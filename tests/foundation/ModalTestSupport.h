#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline QList<QPointer<QTimer>>& PendingModalActions()
{
    static QList<QPointer<QTimer>> List;
    return List;
}

// Fails for every action whose window never came up and drops it, so that no action outlives its test.
inline void EndModalActions()
{
    for (const QPointer<QTimer>& Timer : PendingModalActions()) {
        if (Timer && Timer->isActive())
            ADD_FAILURE() << "a modal action never ran";
        delete Timer.data();
    }
    PendingModalActions().clear();
}

// Runs AAction once a modal window of type T is on the screen, from inside its modal loop. Without one
// within the deadline the current modal window is closed and the test fails, so a run never hangs.
// Shown is not enough: until the window system has put the window up, it may still pass through a size
// of its own (the bare window's) that squeezes its buttons to nothing, and a click then misses.
template <typename T> void WhenModal(std::function<void(T*)> AAction, int AMilliseconds = 15000)
{
    auto* Timer = new QTimer;
    auto Started = std::make_shared<QElapsedTimer>();
    Started->start();
    QObject::connect(Timer, &QTimer::timeout, [Timer, Started, AAction, AMilliseconds] {
        if (auto* Window = qobject_cast<T*>(QApplication::activeModalWidget());
            Window && Window->isVisible() && Window->windowHandle() && Window->windowHandle()->isExposed()) {
            Timer->stop();
            AAction(Window);
            // An action that leaves its window open would hang the run: fail and close it instead.
            QTimer::singleShot(30000, Window, [Window] {
                if (Window->isVisible() && QApplication::activeModalWidget() == Window) {
                    ADD_FAILURE() << "a modal window stayed open after its action: "
                                  << Window->metaObject()->className() << " \""
                                  << Window->windowTitle().toStdString() << "\" "
                                  << Window->property("text").toString().toStdString();
                    Window->close();
                }
            });
        } else if (Started->elapsed() > AMilliseconds) {
            Timer->stop();
            ADD_FAILURE() << "no modal window of the expected type came up";
            if (QWidget* Modal = QApplication::activeModalWidget())
                Modal->close();
        }
    });
    PendingModalActions().append(Timer);
    Timer->start(10);
}

// A left click delivered to the widget's window as the window system would: Qt drops it there when a
// modal window blocks that window.
inline void ClickWindow(QWidget* AWidget)
{
    QWindow* Window = AWidget->window()->windowHandle();
    const QPointF Local = AWidget->mapTo(AWidget->window(), QPointF(AWidget->rect().center()));
    const QPointF Global = AWidget->mapToGlobal(QPointF(AWidget->rect().center()));
    QMouseEvent Press(QEvent::MouseButtonPress, Local, Local, Global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Window, &Press);
    QMouseEvent Release(QEvent::MouseButtonRelease, Local, Local, Global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(Window, &Release);
}

// A key press and release at the focus widget, or at the window when nothing has the focus.
inline void PressKey(QWidget* AWindow, int AKey, Qt::KeyboardModifiers AShift = Qt::NoModifier)
{
    QWidget* Target = QApplication::focusWidget() && QApplication::focusWidget()->window() == AWindow
                          ? QApplication::focusWidget()
                          : AWindow;
    QKeyEvent Press(QEvent::KeyPress, AKey, AShift);
    QCoreApplication::sendEvent(Target, &Press);
    QKeyEvent Release(QEvent::KeyRelease, AKey, AShift);
    QCoreApplication::sendEvent(Target, &Release);
}

// Types AFile's full path into the dialog's name field and accepts, as a user can. Choosing through
// selectFile is left to chance: while the field has the focus it only selects the file in the list, which
// holds it only once the folder has loaded on the dialog's own thread.
inline void ChooseFile(QFileDialog* ADialog, const QString& AFile)
{
    auto* Name = ADialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(Name);
    Name->setText(AFile);
    static_cast<QDialog*>(ADialog)->accept();
}

// The folders a file dialog starts in on two runs of AOpen: the first chooses AFile, the second is cancelled.
inline QStringList StartFoldersOfTwoRuns(const QString& AFile, const std::function<void()>& AOpen)
{
    QStringList Starts;
    for (const bool Choose : {true, false}) {
        WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
            Starts << ADialog->directory().absolutePath();
            if (Choose)
                ChooseFile(ADialog, AFile);
            else
                ADialog->reject();
        });
        AOpen();
    }
    return Starts;
}
