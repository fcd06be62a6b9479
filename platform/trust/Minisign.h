#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Detached Ed25519 signatures in minisign's format: a signature file of four lines (untrusted comment,
// signature, trusted comment, signature of signature and comment) and a public key given as its base64
// line. Both the plain ("Ed") and the prehashed BLAKE2b ("ED") form are accepted.
class TMinisign {
public:
    TMinisign() = delete;

    // Signature files are a few hundred bytes; anything much larger is not one.
    static constexpr qsizetype MaxSignatureSize = 4096;

    // True when ASignature verifies AData and its trusted comment under APublicKey; ATrustedComment is
    // then the comment's text. Otherwise false and AError says why.
    static bool Verify(QByteArrayView AData, QByteArrayView ASignature, QByteArrayView APublicKey,
                       QByteArray& ATrustedComment, QString& AError);
};
