#pragma once

#include "BaseDialogFrm.h"

class QIODevice;
class QLabel;
class TCallHttpThread;

// The About dialog: title, version, the maker's home page and copyright line, and the number of
// installations that the web service reports once its answer is in.
class TAboutForm : public TBaseDialogForm {
    Q_OBJECT
    Q_PROPERTY(QString ResAboutFmt MEMBER ResAboutFmt)
    Q_PROPERTY(QString ResSetupCountFmt MEMBER ResSetupCountFmt)
    Q_PROPERTY(QString ResVersionFmt MEMBER ResVersionFmt)

public:
    explicit TAboutForm(QObject* AOwner = nullptr);

    // Shows the dialog modally, owned by AOwner.
    static void Execute(QWidget* AOwner);

    QLabel* lblAppTitle;
    QLabel* lblCurrentVersion;
    QLabel* lblUrl;
    QLabel* lblHomePage;
    QLabel* lblCopyright;
    QLabel* lblSetupCount;

    QString ResAboutFmt;
    QString ResSetupCountFmt;
    QString ResVersionFmt;

protected:
    void Create() override;
    void Translate() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void RequestSetupCount();
    void SetupCountReceived(TCallHttpThread* ASender, QIODevice* AResponse);
    void SetupCountError(TCallHttpThread* ASender, const QString& AErrorText);
};
