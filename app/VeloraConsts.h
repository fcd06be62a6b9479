#pragma once

#include "QVLangUtils.h"

// The application's texts that belong to no window; a language file may replace them.
class TAppStr : public TQVLangPersistent {
    Q_GADGET
    QV_PERSISTENT(TAppStr)
    Q_PROPERTY(QString AppTitle READ GetAppTitle WRITE SetAppTitle)
    Q_PROPERTY(QString Confirm READ GetConfirm WRITE SetConfirm)
    Q_PROPERTY(QString PageNumFmt READ GetPageNumFmt WRITE SetPageNumFmt)

public:
    void Translate() override;

    QString GetAppTitle() const { return FAppTitle; }
    void SetAppTitle(const QString& AValue) { FAppTitle = AValue; }
    QString GetConfirm() const { return FConfirm; }
    void SetConfirm(const QString& AValue) { FConfirm = AValue; }
    // Formatted with the page number (%d).
    QString GetPageNumFmt() const { return FPageNumFmt; }
    void SetPageNumFmt(const QString& AValue) { FPageNumFmt = AValue; }

private:
    QString FAppTitle;
    QString FConfirm;
    QString FPageNumFmt;
};

// The one TAppStr, made and translated by the first call.
TAppStr& AppStr();
