/*
 * A modal feedback dialog that sends the trimmed question to the web service and closes with
 * result 1 only after the service answers. The constructor fills the client panel with a text
 * editor, caps its length and routes OK to btnOkClick. btnOkClick refuses empty text, disables OK
 * and sends. SubmitComplete or SubmitError then decides whether the dialog closes or stays open
 * for another try.
 */
#include "SubmitQuestionFrm.h"

#include "QVVclUtils.h"
#include "VeloraService.h"
#include "Velorafn.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSubmitQuestionForm::TSubmitQuestionForm(QObject* AOwner) : TBaseDialogForm(AOwner)
{
    setWindowTitle(QStringLiteral(u"问题反馈"));
    resize(484, 262);
    memQuestion = new QPlainTextEdit(pnlBkClient);
    memQuestion->setObjectName(QStringLiteral("memQuestion"));
    memQuestion->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* Layout = new QVBoxLayout(pnlBkClient);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(memQuestion);
    // Typed or pasted text past 255 characters is cut back. setPlainText fires this handler again,
    // but the cut text passes the check, and the cursor is put back at the end.
    connect(memQuestion, &QPlainTextEdit::textChanged, this, [this] {
        if (memQuestion->toPlainText().size() <= MaxQuestionLength)
            return;
        memQuestion->setPlainText(memQuestion->toPlainText().left(MaxQuestionLength));
        memQuestion->moveCursor(QTextCursor::End);
    });
    btnOk->setText(QStringLiteral(u"提交"));
    // The OK button sends; only the service's answer closes the dialog.
    disconnect(btnOk, &QPushButton::clicked, this, nullptr);
    connect(btnOk, &QPushButton::clicked, this, &TSubmitQuestionForm::btnOkClick);
}

bool TSubmitQuestionForm::Execute(QWidget* AOwner)
{
    // The form is deleted when Execute returns; any other result, such as closing before the
    // service answers, gives false.
    std::unique_ptr<TSubmitQuestionForm> Form(QVCreate<TSubmitQuestionForm>(AOwner));
    return Form->ShowModal() == 1;
}

void TSubmitQuestionForm::Translate()
{
    ResInputQuestion = QStringLiteral(u"请输入您要反馈的问题.");
    ResSubmitSuccess = QStringLiteral(u"提交成功.");
    ResSumbitFailureFmt = QStringLiteral(u"提交失败:%s");
    TBaseDialogForm::Translate();
}

void TSubmitQuestionForm::showEvent(QShowEvent* AEvent)
{
    TBaseDialogForm::showEvent(AEvent);
    memQuestion->setFocus();
}

void TSubmitQuestionForm::btnOkClick()
{
    const QString Question = TVelorafn::Trim(memQuestion->toPlainText());
    // Text of only whitespace counts as empty.
    if (Question.isEmpty()) {
        TQVVclfn::ShowInfo(this, ResInputQuestion);
        memQuestion->setFocus();
        return;
    }
    const QString Url = TVeloraService::RequestUrl(TVeloraService::SubmitQuestionPath,
                                                   {{QStringLiteral("question"), Question}});
    // OK stays disabled until the service answers, so a second click cannot send twice;
    // SubmitError enables it again.
    btnOk->setEnabled(false);
    TVeloraService::Send(
        this, Url,
        [this](TCallHttpThread* ASender, QIODevice* AResponse) { SubmitComplete(ASender, AResponse); },
        [this](TCallHttpThread* ASender, const QString& AText) { SubmitError(ASender, AText); });
}

void TSubmitQuestionForm::SubmitComplete(TCallHttpThread*, QIODevice*)
{
    TQVVclfn::ShowInfo(this, ResSubmitSuccess);
    // The success message is shown first; result 1 then ends ShowModal, so Execute returns true.
    SetModalResult(1);
}

void TSubmitQuestionForm::SubmitError(TCallHttpThread*, const QString& AErrorText)
{
    TQVVclfn::ShowInfo(this, TVelorafn::FormatText(ResSumbitFailureFmt, AErrorText));
    btnOk->setEnabled(true);
}
