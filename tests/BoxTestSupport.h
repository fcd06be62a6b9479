#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// Answers every message box that opens while it lives with the given button (a box without that button is
// closed), and keeps what each box said and the window that owned it.
class TBoxAnswerer {
public:
    explicit TBoxAnswerer(QMessageBox::StandardButton AAnswer = QMessageBox::No)
    {
        FTimer.callOnTimeout([this, AAnswer] {
            for (QWidget* Top : QApplication::topLevelWidgets()) {
                auto* Box = qobject_cast<QMessageBox*>(Top);
                if (!Box || !Box->isVisible())
                    continue;
                Texts << Box->text();
                Owners << Box->parentWidget();
                if (QAbstractButton* Button = Box->button(AAnswer))
                    Button->click();
                else
                    Box->reject();
            }
        });
        FTimer.start(10);
    }

    QStringList Texts;
    QList<QPointer<QWidget>> Owners;

private:
    QTimer FTimer;
};
