#include "MainFrm.h"

#include "QVOneApp.h"
#include "X11fn.h"

#include <QDebug>
#include <QStringList>

const QString MainButtonHints[10] = {
    QStringLiteral("PPT"),     QStringLiteral(u"白板"), QStringLiteral(u"黑板擦"), QStringLiteral(u"笔1"),
    QStringLiteral(u"笔2"),    QStringLiteral(u"鼠标"), QStringLiteral(u"录制桌面"), QStringLiteral(u"展台"),
    QStringLiteral(u"电脑"), QStringLiteral(u"主菜单"),
};

TMainForm::TMainForm()
{
    setWindowTitle(QStringLiteral("Velora"));
    resize(160, 160);
    FWindowId = quint32(winId());
    TQVOneApp::SetMainWindow(FWindowId);
    TX11MessageHub::Register(FWindowId, [this](quint32 AMessage, quint32, quint32) {
        if (AMessage == WM_ONEAPP_PARAMS)
            WMSecondInstance();
    });
}

TMainForm::~TMainForm()
{
    TX11MessageHub::Unregister(FWindowId);
}

void TMainForm::WMSecondInstance()
{
    QStringList Params;
    TQVOneApp::GetParams(Params);
    qInfo().noquote() << "hand-over:" << Params.size() << "argument line(s):" << Params.join(u'|');
    emit ParamsReceived(Params);
}
