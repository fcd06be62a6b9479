#pragma once

#include "QVCreate.h"

#include <QPointer>
#include <QWidget>

// Base of every frame: a panel of controls that a window holds. Made with QVCreate<TMyFrame>(owner, ...)
// like the forms (see TBaseForm). A widget owner becomes the frame's parent, which the frame fills unless a
// layout of the parent places it; any other owner only frees the frame with itself.
class TBaseFrame : public QWidget {
    Q_OBJECT

public:
    explicit TBaseFrame(QObject* AOwner = nullptr);

    // Run by QVCreate; runs Create once.
    void AfterConstruction();

    QObject* GetOwner() const { return FOwner; }

protected:
    // Names the frame after its class and its address, so frames of one class held by one owner have
    // names of their own; then the font and the text setup as for forms.
    virtual void Create();
    // The text-setup step: hands the frame to the translator.
    virtual void Translate();

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void FillParent();

    QPointer<QObject> FOwner;
    bool FCreated = false;
};
