/*
 * A modal first-use dialog that asks for a province and a school, sends both to the web service
 * and closes with result 1 when the service answers. NewLabeledEdit places the two edits with
 * their labels. OK is routed to btnOkClick, which checks the fields in order before sending. A
 * failure shows the error and leaves the dialog open with the fields kept.
 */
#include "SubmitUserInfoFrm.h"

#include "QVVclUtils.h"
#include "VeloraService.h"
#include "Velorafn.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// An edit with its label above it, as a labelled edit places it.
QLineEdit* NewLabeledEdit(QWidget* AParent, const char* AName, int ATop, const QString& ACaption,
                          QLabel*& ALabel)
{
    // The label is sized to its text and then placed 3 pixels above the edit: a 17-pixel label
    // over an edit at 48 lands at 28. As the buddy, the edit takes the focus from the label's
    // mnemonic.
    auto* Edit = new QLineEdit(AParent);
    Edit->setObjectName(QLatin1String(AName));
    Edit->setGeometry(40, ATop, 265, 21);
    ALabel = new QLabel(ACaption, AParent);
    ALabel->adjustSize();
    ALabel->move(40, ATop - ALabel->height() - 3);
    ALabel->setBuddy(Edit);
    return Edit;
}

} // namespace

TSubmitUserInfoForm::TSubmitUserInfoForm(QObject* AOwner) : TBaseDialogForm(AOwner)
{
    setWindowTitle(QStringLiteral(u"欢迎使用"));
    resize(400, 204);
    edtProvince = NewLabeledEdit(pnlBkClient, "edtProvince", 48, QStringLiteral(u"省份:"), lblProvince);
    edtSchool = NewLabeledEdit(pnlBkClient, "edtSchool", 104, QStringLiteral(u"学校:"), lblSchool);
    // The OK button sends; only the service's answer closes the dialog.
    disconnect(btnOk, &QPushButton::clicked, this, nullptr);
    connect(btnOk, &QPushButton::clicked, this, &TSubmitUserInfoForm::btnOkClick);
}

bool TSubmitUserInfoForm::Execute(QWidget* AOwner)
{
    // The form is deleted when Execute returns; closing without a successful send gives false.
    std::unique_ptr<TSubmitUserInfoForm> Form(QVCreate<TSubmitUserInfoForm>(AOwner));
    return Form->ShowModal() == 1;
}

void TSubmitUserInfoForm::Translate()
{
    ResInputProvice = QStringLiteral(u"请输入省份.");
    ResInputSchool = QStringLiteral(u"请输入学校.");
    ResSubmitFailureFmt = QStringLiteral(u"提交失败:%s");
    TBaseDialogForm::Translate();
}

void TSubmitUserInfoForm::showEvent(QShowEvent* AEvent)
{
    TBaseDialogForm::showEvent(AEvent);
    edtProvince->setFocus();
}

void TSubmitUserInfoForm::btnOkClick()
{
    const QString Province = TVelorafn::Trim(edtProvince->text());
    const QString School = TVelorafn::Trim(edtSchool->text());
    // Province is checked before School, so with both empty only the province message shows and
    // the focus goes to that edit.
    for (const auto& [Value, Edit, Text] : {std::tuple{Province, edtProvince, ResInputProvice},
                                            std::tuple{School, edtSchool, ResInputSchool}}) {
        if (Value.isEmpty()) {
            TQVVclfn::ShowInfo(this, Text);
            Edit->setFocus();
            return;
        }
    }
    const QString Url =
        TVeloraService::RequestUrl(TVeloraService::SubmitInfoPath, {{QStringLiteral("provice"), Province},
                                                                    {QStringLiteral("school"), School}});
    // OK is disabled while the request is outstanding, so a second click cannot send again.
    btnOk->setEnabled(false);
    TVeloraService::Send(
        this, Url,
        [this](TCallHttpThread* ASender, QIODevice* AResponse) { SubmitComplete(ASender, AResponse); },
        [this](TCallHttpThread* ASender, const QString& AText) { SubmitError(ASender, AText); });
}

void TSubmitUserInfoForm::SubmitComplete(TCallHttpThread*, QIODevice*)
{
    // No message on success; result 1 ends ShowModal, so Execute returns true.
    SetModalResult(1);
}

void TSubmitUserInfoForm::SubmitError(TCallHttpThread*, const QString& AErrorText)
{
    // The error text fills the format's placeholder. OK is enabled again so the user can retry
    // with the same entries.
    TQVVclfn::ShowInfo(this, TVelorafn::FormatText(ResSubmitFailureFmt, AErrorText));
    btnOk->setEnabled(true);
}
