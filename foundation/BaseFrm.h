#pragma once

#include "QVCreate.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QEventLoop;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poScreenCenter };

// Base of every window of the system. Make windows with QVCreate<TMyForm>(owner, ...): the C++
// constructor builds the controls (the stored layout), then Create runs the construction steps, where
// a derived class's Translate already reaches the derived class. A derived class with texts of its own
// overrides Translate (set the defaults, then run the inherited one); its other construction steps go in
// its override of Create, after the inherited Create.
//
// The owner frees the form with itself and is the window that ShowModal blocks; the form stays a
// top-level window of its own.
class TBaseForm : public QWidget {
    Q_OBJECT

public:
    explicit TBaseForm(QObject* AOwner = nullptr);
    ~TBaseForm() override;

    // Run by QVCreate; runs Create once.
    void AfterConstruction();

    QObject* GetOwner() const { return FOwner; }
    // Blocks only the owner's top-level window when the owner is a widget, else every window; gives the
    // modal result: 1 OK, 2 Cancel (also for closing by the frame or when the program ends).
    virtual int ShowModal();
    int GetModalResult() const { return FModalResult; }
    // A result other than 0 ends a modal run.
    void SetModalResult(int AValue);
    bool InModalRun() const { return FModalRun; }
    // poScreenCenter centres the form whenever it is shown, on its owner's monitor (the primary one
    // without an owner window), inside the monitor's work area.
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition AValue) { FPosition = AValue; }

    // Asked when the form closes; may change the action (caHide by default, caFree releases the form).
    std::function<void(TBaseForm* ASender, TCloseAction& AAction)> OnClose;

    // The open forms in the order they were made.
    static const QList<TBaseForm*>& Forms();

protected:
    // The construction steps: the scaled menu font for the form and its controls, then Translate.
    virtual void Create();
    // The text-setup step: hands the form to the translator.
    virtual void Translate();
    virtual bool CloseQuery() { return true; }
    virtual void DoClose(TCloseAction& AAction);

    void closeEvent(QCloseEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    friend class TQVVclfn;
    // TQVVclfn::ShowModalTo and CloseModal: the owner-relative modal run and one attempt to close.
    int RunModal(QWidget* AOwner);
    void CloseModal();

    QPointer<QObject> FOwner;
    int FModalResult = 0;
    bool FModalRun = false;
    bool FCreated = false;
    QEventLoop* FModalLoop = nullptr;
    TPosition FPosition = poDesigned;
};
