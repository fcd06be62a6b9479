#include "AboutFrm.h"

#include "QVWinfn.h"
#include "QVXmlUtils.h"
#include "VeloraConsts.h"
#include "VeloraService.h"
#include "Velorafn.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QMouseEvent>

namespace {

// The label is parented to AParent and placed at an absolute position. It starts at its default
// size until adjustSize or resize is called.
QLabel* NewLabel(QWidget* AParent, const char* AName, int ALeft, int ATop, const QString& AText = QString())
{
    auto* Label = new QLabel(AText, AParent);
    Label->setObjectName(QLatin1String(AName));
    // Texts of the service or of settings are shown as they stand, never as markup.
    Label->setTextFormat(Qt::PlainText);
    Label->move(ALeft, ATop);
    return Label;
}

} // namespace

TAboutForm::TAboutForm(QObject* AOwner) : TBaseDialogForm(AOwner)
{
    resize(384, 262);
    lblAppTitle = NewLabel(pnlBkClient, "lblAppTitle", 12, 16);
    lblAppTitle->resize(361, 57);
    lblAppTitle->setWordWrap(true);
    lblCurrentVersion = NewLabel(pnlBkClient, "lblCurrentVersion", 16, 85);
    lblUrl = NewLabel(pnlBkClient, "lblUrl", 17, 119, QStringLiteral(u"网址:"));
    lblHomePage = NewLabel(pnlBkClient, "lblHomePage", 52, 119, TVeloraService::HomePage());
    lblHomePage->setCursor(Qt::PointingHandCursor);
    // Routes the label's events through eventFilter, which turns a left-button release into
    // opening the address.
    lblHomePage->installEventFilter(this);
    lblCopyright = NewLabel(pnlBkClient, "lblCopyright", 16, 157, TVeloraService::Copyright());
    lblSetupCount = NewLabel(pnlBkClient, "lblSetupCount", 16, 192);
    // SetupCountReceived shows it only once a count has arrived.
    lblSetupCount->setVisible(false);
}

void TAboutForm::Execute(QWidget* AOwner)
{
    // The unique_ptr deletes the form as soon as ShowModal returns.
    std::unique_ptr<TAboutForm> Form(QVCreate<TAboutForm>(AOwner));
    Form->ShowModal();
}

void TAboutForm::Translate()
{
    ResAboutFmt = QStringLiteral(u"关于 %s");
    ResSetupCountFmt = QStringLiteral(u"装机量: %s");
    ResVersionFmt = QStringLiteral(u"版本: %s");
    TBaseDialogForm::Translate();
}

void TAboutForm::Create()
{
    TBaseDialogForm::Create();
    SetButtonMode(0);
    setWindowTitle(TVelorafn::FormatText(ResAboutFmt, AppStr().GetAppTitle()));
    lblAppTitle->setText(AppStr().GetAppTitle());
    lblCurrentVersion->setText(TVelorafn::FormatText(ResVersionFmt, TVeloraService::ProgramVersion()));
    QFont TitleFont(QStringLiteral("Tahoma"));
    TitleFont.setPointSize(24);
    lblAppTitle->setFont(TitleFont);
    QPalette Link = lblHomePage->palette();
    Link.setColor(QPalette::WindowText, Qt::blue);
    lblHomePage->setPalette(Link);
    // Sized after their texts are set. lblAppTitle is left out because it keeps its fixed,
    // word-wrapped box.
    for (QLabel* Label : {lblCurrentVersion, lblUrl, lblHomePage, lblCopyright, lblSetupCount})
        Label->adjustSize();
    RequestSetupCount();
}

bool TAboutForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == lblHomePage && AEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        TQVWinfn::OpenURL(lblHomePage->text());
        return true;
    }
    return TBaseDialogForm::eventFilter(AWatched, AEvent);
}

void TAboutForm::RequestSetupCount()
{
    TVeloraService::Send(
        this, TVeloraService::RequestUrl(TVeloraService::GetInfoPath),
        [this](TCallHttpThread* ASender, QIODevice* AResponse) { SetupCountReceived(ASender, AResponse); },
        [this](TCallHttpThread* ASender, const QString& AText) { SetupCountError(ASender, AText); });
}

void TAboutForm::SetupCountReceived(TCallHttpThread*, QIODevice* AResponse)
{
    TXmlDocument Document;
    Document.LoadFromStream(AResponse);
    // A reply with no root or no SetupCount node returns early and leaves the label hidden.
    const TXmlNode* Count = Document.Root() ? Document.Root()->FindNode(u"SetupCount") : nullptr;
    if (!Count)
        return;
    lblSetupCount->setText(TVelorafn::FormatText(ResSetupCountFmt, Count->GetValue()));
    lblSetupCount->adjustSize();
    lblSetupCount->setVisible(true);
}

void TAboutForm::SetupCountError(TCallHttpThread*, const QString& AErrorText)
{
    qDebug().noquote() << "install count:" << AErrorText;
}
