#pragma once

#include <QApplication>
#include <QString>

#include <exception>

// The program's application object. An error that escapes an event handler, in the main loop or in the
// loop of a modal window, goes to HandleException and the loop goes on, instead of ending the process.
class TQVApplication : public QApplication {
    Q_OBJECT

public:
    TQVApplication(int& AArgc, char** AArgv);

    bool notify(QObject* AReceiver, QEvent* AEvent) override;

    // The application's error handler: the message in an error box owned by the active window, under the
    // application title. While such a box is up, further errors only go to the log; so do all errors when
    // the application object is not a TQVApplication. Any thread may call it: the box shows on the main one.
    static void HandleException(const std::exception& AError);
    static void HandleException(const QString& AMessage);

    // Ends the main loop and every modal loop in it; a main loop that has not started yet does not start.
    // The program then ends as after its last window: forms and blocks are freed in order.
    static void Terminate();
    static bool Terminated();
};
