#pragma once

#include "BaseDialogFrm.h"

class QIODevice;
class QPlainTextEdit;
class TCallHttpThread;

// The feedback dialog "问题反馈": the user's question goes to the web service; the dialog closes once
// the service has it and stays open with the text when sending fails.
class TSubmitQuestionForm : public TBaseDialogForm {
    Q_OBJECT
    Q_PROPERTY(QString ResInputQuestion MEMBER ResInputQuestion)
    Q_PROPERTY(QString ResSubmitSuccess MEMBER ResSubmitSuccess)
    Q_PROPERTY(QString ResSumbitFailureFmt MEMBER ResSumbitFailureFmt)

public:
    static constexpr int MaxQuestionLength = 255;

    explicit TSubmitQuestionForm(QObject* AOwner = nullptr);

    // Shows the dialog modally, owned by AOwner; true when the question was sent.
    static bool Execute(QWidget* AOwner);

    QPlainTextEdit* memQuestion;

    QString ResInputQuestion;
    QString ResSubmitSuccess;
    QString ResSumbitFailureFmt;

protected:
    void Translate() override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void btnOkClick();
    void SubmitComplete(TCallHttpThread* ASender, QIODevice* AResponse);
    void SubmitError(TCallHttpThread* ASender, const QString& AErrorText);
};
