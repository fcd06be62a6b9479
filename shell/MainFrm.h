#pragma once

#include <QString>
#include <QWidget>

// Hints of the ring's sectors, by button index.
extern const QString MainButtonHints[10];

// The program's main window. It takes part in the single-instance hand-over: its window id is
// stored in the shared block, and a later start's arguments reach it as a posted message.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    TMainForm();
    ~TMainForm() override;

signals:
    // A later start handed over its arguments (they are read and dropped).
    void ParamsReceived(const QStringList& AParams);

private:
    void WMSecondInstance();

    quint32 FWindowId = 0;
};
