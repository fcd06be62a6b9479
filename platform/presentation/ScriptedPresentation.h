#pragma once

#include "Presentation.h"

#include <QStringList>

// A presentation program played by a script: tests set its state and read the calls it was given.
// The calls are logged in order as "Name" or "Name Argument" (pointers as arrow, pen, eraser; colours in
// hex), whether or not they succeed.
class TScriptedPresentation : public IPresentation {
public:
    bool Installed = true;
    bool Running = true;
    bool ShowRunning = true;
    bool DocumentReady = true;
    bool ShowWindowShown = true;
    // How many of the next starts are handed over but never bring the show up.
    int LostStarts = 0;
    // Every call fails, as with a program that does not answer.
    bool Failing = false;
    TPresentationShow Show;
    int SlideCount = 3;
    QStringList Calls;

    bool IsInstalled() override;
    bool IsRunning() override;
    bool BringToFront() override;
    bool Open(const QString& AFileName) override;
    bool IsDocumentReady() override;
    bool StartShow() override;
    bool GetShow(TPresentationShow& AShow) override;
    bool IsShowWindowShown() override;
    bool SetPointer(TPresentationPointer APointer) override;
    bool SetPenColor(quint32 ARGB) override;
    bool GotoFirst() override;
    bool NextEffect() override;
    bool PreviousEffect() override;

private:
    bool InShow() const { return !Failing && Running && ShowRunning; }
};
