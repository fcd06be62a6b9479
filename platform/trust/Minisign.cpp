/*
 * Verifies minisign signatures with libsodium's Ed25519. VerifyMessage takes the last line of the
 * public key and the first four lines of the signature file, then checks the algorithm tags and
 * the key ids. It verifies the signature over the data, or over its BLAKE2b digest for the
 * prehashed kind. It then verifies the global signature over the signature bytes plus the trusted
 * comment, and returns the comment only when both checks pass. TMinisignDigest builds that digest
 * incrementally, so a caller can hash data in pieces and pass the result to VerifyDigest.
 */
#include "Minisign.h"

#include <QList>

#include <sodium.h>

#include <cstdlib>

namespace {

// A decoded key or signature is a two-byte algorithm tag, then a key id of this many bytes, then
// the raw key or signature.
constexpr qsizetype KeyIdSize = 8;

bool Fail(QString& AError, const char* AText)
{
    AError = QString::fromLatin1(AText);
    return false;
}

// Decoding is strict after whitespace is trimmed, and any length other than ASize is refused, so
// the fixed offsets used later fall within the bytes.
bool DecodeBase64(QByteArrayView AText, qsizetype ASize, QByteArray& ABytes)
{
    const auto Decoded = QByteArray::fromBase64Encoding(AText.trimmed().toByteArray(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!Decoded || Decoded.decoded.size() != ASize)
        return false;
    ABytes = Decoded.decoded;
    return true;
}

// The key's base64 line; a whole key file (comment line first) gives its last line.
QByteArrayView KeyLine(QByteArrayView AKey)
{
    // For "comment line, newline, key line", the text after the last newline is the key line; text
    // without a newline is taken whole.
    AKey = AKey.trimmed();
    const qsizetype Break = AKey.lastIndexOf('\n');
    return Break < 0 ? AKey : AKey.sliced(Break + 1).trimmed();
}

} // namespace

// The hash state lives in FState, reinterpreted; the build fails if libsodium's state grows beyond
// 384 bytes.
static_assert(sizeof(crypto_generichash_state) <= 384);

TMinisignDigest::TMinisignDigest()
{
    if (sodium_init() < 0)
        abort();
    // No key, and the full output length, which is the same length Final produces.
    crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(FState), nullptr, 0,
                            crypto_generichash_BYTES_MAX);
}

void TMinisignDigest::Update(QByteArrayView AData)
{
    crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(FState),
                              reinterpret_cast<const unsigned char*>(AData.data()), size_t(AData.size()));
}

QByteArray TMinisignDigest::Final()
{
    QByteArray Result(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(FState),
                             reinterpret_cast<unsigned char*>(Result.data()), size_t(Result.size()));
    return Result;
}

bool TMinisign::Verify(QByteArrayView AData, QByteArrayView ASignature, QByteArrayView APublicKey,
                       QByteArray& ATrustedComment, QString& AError)
{
    return VerifyMessage(AData, false, ASignature, APublicKey, ATrustedComment, AError);
}

bool TMinisign::VerifyDigest(QByteArrayView ADigest, QByteArrayView ASignature, QByteArrayView APublicKey,
                             QByteArray& ATrustedComment, QString& AError)
{
    return VerifyMessage(ADigest, true, ASignature, APublicKey, ATrustedComment, AError);
}

bool TMinisign::VerifyMessage(QByteArrayView AData, bool AIsDigest, QByteArrayView ASignature,
                              QByteArrayView APublicKey, QByteArray& ATrustedComment, QString& AError)
{
    if (sodium_init() < 0)
        return Fail(AError, "The signature library cannot start");
    QByteArray Key;
    // The key must decode to exactly 2 + 8 + 32 bytes and carry the "Ed" tag.
    if (!DecodeBase64(KeyLine(APublicKey), 2 + KeyIdSize + crypto_sign_PUBLICKEYBYTES, Key) ||
        !Key.startsWith("Ed"))
        return Fail(AError, "The public key is not a minisign key");
    if (ASignature.size() > MaxSignatureSize)
        return Fail(AError, "The signature file is too large");

    QList<QByteArrayView> Lines;
    // Only the first four lines are split off, and CRLF endings are accepted; anything after them
    // is ignored.
    for (QByteArrayView Rest = ASignature; !Rest.isEmpty() && Lines.size() < 4;) {
        const qsizetype Break = Rest.indexOf('\n');
        QByteArrayView Line = Break < 0 ? Rest : Rest.first(Break);
        if (Line.endsWith('\r'))
            Line.chop(1);
        Lines.append(Line);
        Rest = Break < 0 ? QByteArrayView() : Rest.sliced(Break + 1);
    }
    static constexpr QByteArrayView TrustedPrefix("trusted comment: ");
    if (Lines.size() < 4 || !Lines[0].startsWith("untrusted comment:") || !Lines[2].startsWith(TrustedPrefix))
        return Fail(AError, "The signature file is not in minisign's format");
    QByteArray Signature, GlobalSignature;
    if (!DecodeBase64(Lines[1], 2 + KeyIdSize + crypto_sign_BYTES, Signature) ||
        !DecodeBase64(Lines[3], crypto_sign_BYTES, GlobalSignature))
        return Fail(AError, "The signature file is not in minisign's format");

    // The "ED" tag marks a signature over the BLAKE2b digest of the data; "Ed" marks one over the
    // data itself.
    const bool Prehashed = Signature.startsWith("ED");
    if (!Prehashed && !Signature.startsWith("Ed"))
        return Fail(AError, "The signature's algorithm is not known");
    // A digest from the caller can be checked only against a prehashed signature, because a plain
    // one signs the whole data.
    if (AIsDigest && !Prehashed)
        return Fail(AError, "The signature is not of the prehashed kind");
    // The key ids must match before any cryptographic check, so a wrong key gets its own error.
    if (Signature.mid(2, KeyIdSize) != Key.mid(2, KeyIdSize))
        return Fail(AError, "The file was signed with another key");

    const auto* PublicKey = reinterpret_cast<const unsigned char*>(Key.constData()) + 2 + KeyIdSize;
    const auto* SignatureBytes =
        reinterpret_cast<const unsigned char*>(Signature.constData()) + 2 + KeyIdSize;
    QByteArray Message;
    // Data passed to Verify is hashed here when the signature is prehashed; otherwise, or for
    // VerifyDigest, the bytes are verified as given.
    if (Prehashed && !AIsDigest) {
        TMinisignDigest Digest;
        Digest.Update(AData);
        Message = Digest.Final();
    } else {
        Message = AData.toByteArray();
    }
    if (crypto_sign_verify_detached(SignatureBytes,
                                    reinterpret_cast<const unsigned char*>(Message.constData()),
                                    size_t(Message.size()), PublicKey) != 0)
        return Fail(AError, "The signature does not match the file");

    // The comment is signed together with the file's signature, so it cannot be swapped on its own.
    const QByteArrayView Comment = Lines[2].sliced(TrustedPrefix.size());
    // The global signature covers the 64 raw signature bytes followed by the comment text after
    // its prefix.
    QByteArray Signed = QByteArray(reinterpret_cast<const char*>(SignatureBytes), crypto_sign_BYTES);
    Signed.append(Comment);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(GlobalSignature.constData()),
                                    reinterpret_cast<const unsigned char*>(Signed.constData()),
                                    size_t(Signed.size()), PublicKey) != 0)
        return Fail(AError, "The trusted comment's signature does not match");
    ATrustedComment = Comment.toByteArray();
    return true;
}
