/*
 * Names GDI+ statuses through Qt's meta-enum lookup, for the exception the graphics layer raises.
 */
#include "GPStatus.h"

#include <QMetaEnum>

EGPLoadError::EGPLoadError(TGPStatus AStatus) : FStatus(AStatus), FName(GPStatusName(AStatus)) {}

QByteArray GPStatusName(TGPStatus AStatus)
{
    const char* Name = QMetaEnum::fromType<TGPStatus>().valueToKey(AStatus);
    // A status with no enum key yields null, so it falls back to "GenericError".
    return Name ? QByteArray(Name) : QByteArray("GenericError");
}
