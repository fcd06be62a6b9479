#pragma once

#include "GPEnums.h"

#include <QByteArray>
#include <QString>

#include <exception>

// What the GDI+ layer raises where GDI+ refuses a call; the message is the status name.
class EGPLoadError : public std::exception {
public:
    explicit EGPLoadError(TGPStatus AStatus);
    TGPStatus Status() const noexcept { return FStatus; }
    QString Message() const { return QString::fromLatin1(FName); }
    const char* what() const noexcept override { return FName.constData(); }

private:
    TGPStatus FStatus;
    QByteArray FName;
};

// "InvalidParameter" and the like.
QByteArray GPStatusName(TGPStatus AStatus);

// Raises EGPLoadError unless AStatus is Ok.
inline void GPCheck(TGPStatus AStatus)
{
    if (AStatus != GPEnums::Ok)
        throw EGPLoadError(AStatus);
}
