#pragma once

#include <QByteArray>

#include <sodium.h>

// A key pair of the test's own, and signature files in minisign's format made with it.
class TTestSigner {
public:
    TTestSigner()
    {
        if (sodium_init() < 0)
            abort();
        crypto_sign_keypair(FPublic, FSecret);
        randombytes_buf(FKeyId, sizeof FKeyId);
    }

    // The base64 line of the public key, as the key file's second line holds it.
    QByteArray PublicKeyLine() const
    {
        return (QByteArray("Ed") + Bytes(FKeyId, sizeof FKeyId) + Bytes(FPublic, sizeof FPublic)).toBase64();
    }

    // A whole signature file. APrehashed signs the BLAKE2b-512 digest ("ED"), else the data itself ("Ed").
    QByteArray Sign(const QByteArray& AData, const QByteArray& ATrustedComment, bool APrehashed = true) const
    {
        QByteArray Message = AData;
        if (APrehashed) {
            Message.resize(crypto_generichash_BYTES_MAX);
            crypto_generichash(Bytes(Message), size_t(Message.size()), Bytes(AData), size_t(AData.size()),
                               nullptr, 0);
        }
        unsigned char Signature[crypto_sign_BYTES];
        crypto_sign_detached(Signature, nullptr, Bytes(Message), size_t(Message.size()), FSecret);
        const QByteArray Signed = Bytes(Signature, sizeof Signature) + ATrustedComment;
        unsigned char Global[crypto_sign_BYTES];
        crypto_sign_detached(Global, nullptr, Bytes(Signed), size_t(Signed.size()), FSecret);
        return "untrusted comment: signature from a test key\n" +
               (QByteArray(APrehashed ? "ED" : "Ed") + Bytes(FKeyId, sizeof FKeyId) +
                Bytes(Signature, sizeof Signature))
                   .toBase64() +
               "\ntrusted comment: " + ATrustedComment + "\n" + Bytes(Global, sizeof Global).toBase64() +
               "\n";
    }

private:
    static QByteArray Bytes(const unsigned char* AData, size_t ASize)
    {
        return QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    }
    static unsigned char* Bytes(QByteArray& AData) { return reinterpret_cast<unsigned char*>(AData.data()); }
    static const unsigned char* Bytes(const QByteArray& AData)
    {
        return reinterpret_cast<const unsigned char*>(AData.constData());
    }

    unsigned char FPublic[crypto_sign_PUBLICKEYBYTES];
    unsigned char FSecret[crypto_sign_SECRETKEYBYTES];
    unsigned char FKeyId[8];
};
