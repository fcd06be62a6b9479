#pragma once

#include "BaseFrm.h"

class QPlainTextEdit;

// The log window: collects the encoder's lines. Closing it only hides it.
class TLogForm : public TBaseForm {
    Q_OBJECT

public:
    explicit TLogForm(QObject* AOwner = nullptr);

    void AddLog(const QString& AText);
    // Restores, shows and raises the window.
    void ShowLog();

    QPlainTextEdit* memLog = nullptr;

private:
    bool FHasLines = false;
};

// The one log window, made on first use.
TLogForm* LogForm();
void FreeLogForm();
