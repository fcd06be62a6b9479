#pragma once

#include "QVExceptions.h"
#include "QVFormfn.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class QAbstractFileIconProvider;
class QFileDialog;
class QObject;
class QWidget;
class TBaseForm;

// Helpers of the base windows and the dialogs. Window arguments name the calling window; null means none.
class TQVVclfn : public TQVFormfn {
public:
    TQVVclfn() = delete;

    // Shows the form modally, blocking input to the owner's top-level window only (every window when
    // there is no owner) without changing its look; gives the modal result. Raises EInvalidOperation
    // "Cannot make a visible window modal" for a visible, disabled or already modal form. The owner is
    // released whatever happens.
    static int ShowModalTo(TBaseForm* AForm, QWidget* AOwner);
    // One attempt to close a modal form whose modal result was set.
    static void CloseModal(TBaseForm* AForm);

    // Message boxes captioned with the application title, blocking the owner's window only.
    static void ShowInfo(QWidget* AOwner, const QString& AText);
    static bool Confirm(QWidget* AOwner, const QString& AText);
    // A folder chooser; APath, in and out, ends with a separator after a choice.
    static bool SelectDirectory(QWidget* AOwner, const QString& ACaption, QString& APath);
    // The last made open form of exactly that class (not of a subclass), or null.
    static TBaseForm* FindForm(const QMetaObject& AClass);
    template <typename T> static T* FindForm() { return static_cast<T*>(FindForm(T::staticMetaObject)); }
};

// Options of the file dialogs, with the platform's values.
enum TOpenOption : quint32 {
    ofOverwritePrompt = 0x2,
    ofHideReadOnly = 0x4, // Qt's dialog has no read-only box to hide
    ofAllowMultiSelect = 0x40,
    ofFileMustExist = 0x200,
    ofCreatePrompt = 0x400,
};

// A file dialog on Qt's own dialog, so that it can be owned, placed and centred as needed. Filters take
// the form "描述|*.a;*.b|...", FilterIndex counts from 1.
class TQVCustomFileDialog {
public:
    TQVCustomFileDialog(const TQVCustomFileDialog&) = delete;
    TQVCustomFileDialog& operator=(const TQVCustomFileDialog&) = delete;
    virtual ~TQVCustomFileDialog();

    // Owned by the window of AParentWnd, which alone is blocked; true when the user confirmed. The dialog
    // window is kept for the next run.
    bool Execute(QWidget* AParentWnd);
    // Makes the dialog window for AParentWnd ahead of its first run, which then shows it at once.
    void Build(QWidget* AParentWnd);
    QWidget* ParentWnd() const { return FParentWnd; }

    // Qt's name filters for a filter of the system's form; "*.*" means every file.
    static QStringList NameFilters(const QString& AFilter);

    QString DefaultExt;
    QString FileName;
    QStringList Files;
    QString Filter;
    int FilterIndex = 1;
    QString InitialDir;
    quint32 Options = ofHideReadOnly;
    QString Title;

protected:
    explicit TQVCustomFileDialog(bool ASave);
    // Adds what a kind of dialog shows beyond Qt's dialog, once for the dialog window.
    virtual void Prepare(QFileDialog* ADialog) {}
    // The filter the run shows.
    virtual QString RunFilter() const { return Filter; }

private:
    // What the dialog window was made for; another owner, title or option makes a new one.
    struct TBuiltFor {
        QWidget* Owner = nullptr;
        QString Title;
        quint32 Options = 0;
        bool operator==(const TBuiltFor&) const = default;
    };

    bool FSave;
    QPointer<QWidget> FParentWnd;
    // Used by the dialog's file model, also on its own thread: it outlives the dialog window.
    std::unique_ptr<QAbstractFileIconProvider> FFileKinds;
    QPointer<QFileDialog> FDialog;
    TBuiltFor FBuiltFor;

    QFileDialog* Built(QWidget* AOwner);
};

class TQVOpenDialog : public TQVCustomFileDialog {
public:
    TQVOpenDialog() : TQVCustomFileDialog(false) { Options |= ofFileMustExist; }
};

// Asks before overwriting a file and before creating a new one.
class TQVSaveDialog : public TQVCustomFileDialog {
public:
    TQVSaveDialog() : TQVCustomFileDialog(true) { Options |= ofOverwritePrompt | ofCreatePrompt; }
};

// An open dialog with a preview of the picture; without a filter of its own it lists the readable picture
// formats.
class TQVOpenPictureDialog : public TQVCustomFileDialog {
public:
    TQVOpenPictureDialog() : TQVCustomFileDialog(false) { Options |= ofFileMustExist; }
    static QString DefaultFilter();

protected:
    void Prepare(QFileDialog* ADialog) override;
    QString RunFilter() const override { return Filter.isEmpty() ? DefaultFilter() : Filter; }
};

// A folder chooser. Path is the folder to start on and, after a choice, the chosen one with a trailing
// separator; Root is where the chooser starts when Path is empty (the desktop when Root is empty too).
class TQVPathDialog {
public:
    bool Execute(QWidget* AParentWnd);

    QString Caption;
    QString Path;
    QString Root;
};
