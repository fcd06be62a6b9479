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
    // The same for a prehashed signature, given the file's digest (TMinisignDigest) instead of the file, so
    // that a large file is never held whole. A plain signature cannot be checked this way and is refused.
    static bool VerifyDigest(QByteArrayView ADigest, QByteArrayView ASignature, QByteArrayView APublicKey,
                             QByteArray& ATrustedComment, QString& AError);

private:
    static bool VerifyMessage(QByteArrayView AData, bool AIsDigest, QByteArrayView ASignature,
                              QByteArrayView APublicKey, QByteArray& ATrustedComment, QString& AError);
};

// The digest that prehashed signatures sign (BLAKE2b-512), taken piece by piece.
class TMinisignDigest {
public:
    TMinisignDigest();
    void Update(QByteArrayView AData);
    // The digest of everything given so far; the object is spent afterwards.
    QByteArray Final();

private:
    alignas(64) unsigned char FState[384];
};
