#pragma once

#include "BaseDialogFrm.h"

class QIODevice;
class QLabel;
class QLineEdit;
class TCallHttpThread;

// The welcome dialog "欢迎使用": the user's province and school go to the web service, and the dialog
// closes once the service has them.
class TSubmitUserInfoForm : public TBaseDialogForm {
    Q_OBJECT
    Q_PROPERTY(QString ResInputProvice MEMBER ResInputProvice)
    Q_PROPERTY(QString ResInputSchool MEMBER ResInputSchool)
    Q_PROPERTY(QString ResSubmitFailureFmt MEMBER ResSubmitFailureFmt)

public:
    explicit TSubmitUserInfoForm(QObject* AOwner = nullptr);

    // Shows the dialog modally, owned by AOwner; true when the details were sent.
    static bool Execute(QWidget* AOwner);

    QLineEdit* edtProvince;
    QLineEdit* edtSchool;
    QLabel* lblProvince;
    QLabel* lblSchool;

    QString ResInputProvice;
    QString ResInputSchool;
    QString ResSubmitFailureFmt;

protected:
    void Translate() override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void btnOkClick();
    void SubmitComplete(TCallHttpThread* ASender, QIODevice* AResponse);
    void SubmitError(TCallHttpThread* ASender, const QString& AErrorText);
};
