#include "Minisign.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// A signature file from the network, checked against a fixed file and key: every run reaches the line
// split, the base64 decoding and the key-id comparison.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    static const QByteArray Key = "RWTCEcJl0q6CthtqDTMLrVoPg6cbMNx6LNxmkO2Dd/wD1EC5ubaJsJU1";
    QByteArray Comment;
    QString Error;
    TMinisign::Verify("setup", QByteArrayView(reinterpret_cast<const char*>(AData), qsizetype(ASize)), Key,
                      Comment, Error);
    return 0;
}
