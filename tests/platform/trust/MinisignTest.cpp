#include "Minisign.h"

#include "MinisignTestSupport.h"

#include <QList>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TCase {
    const char* Name;
    std::function<void(QByteArray& AData, QByteArray& ASignature, QByteArray& AKey)> Change;
    bool Verifies;
};

QByteArray ReplaceLine(const QByteArray& AFile, int AIndex, const QByteArray& ALine)
{
    QList<QByteArray> Lines = AFile.split('\n');
    Lines[AIndex] = ALine;
    return Lines.join('\n');
}

} // namespace

TEST(MinisignTest, SignaturesVerifyOnlyForTheirDataCommentAndKey)
{
    const TTestSigner Signer, Other;
    const QByteArray Data = "the setup's bytes\x00\xff";
    const TCase Cases[] = {
        {"prehashed", [](QByteArray&, QByteArray&, QByteArray&) {}, true},
        {"plain",
         [&](QByteArray& AData, QByteArray& ASig, QByteArray&) {
             ASig = Signer.Sign(AData, "version=1.2.3.4", false);
         },
         true},
        {"CRLF line ends", [](QByteArray&, QByteArray& ASig, QByteArray&) { ASig.replace("\n", "\r\n"); },
         true},
        {"a whole key file",
         [](QByteArray&, QByteArray&, QByteArray& AKey) { AKey = "untrusted comment: k\n" + AKey + "\n"; },
         true},
        {"a changed byte", [](QByteArray& AData, QByteArray&, QByteArray&) { AData[0] = 'T'; }, false},
        {"an appended byte", [](QByteArray& AData, QByteArray&, QByteArray&) { AData += 'x'; }, false},
        {"an edited trusted comment",
         [](QByteArray&, QByteArray& ASig, QByteArray&) {
             ASig = ReplaceLine(ASig, 2, "trusted comment: version=9.9.9.9");
         },
         false},
        {"another key", [&](QByteArray&, QByteArray&, QByteArray& AKey) { AKey = Other.PublicKeyLine(); },
         false},
        {"another key under the same id",
         [&](QByteArray&, QByteArray&, QByteArray& AKey) {
             QByteArray Mixed = QByteArray::fromBase64(AKey);
             Mixed.replace(10, 32, QByteArray::fromBase64(Other.PublicKeyLine()).mid(10));
             AKey = Mixed.toBase64();
         },
         false},
        {"three lines",
         [](QByteArray&, QByteArray& ASig, QByteArray&) {
             ASig = ASig.left(ASig.lastIndexOf('\n', ASig.size() - 2));
         },
         false},
        {"broken base64",
         [](QByteArray&, QByteArray& ASig, QByteArray&) { ASig = ReplaceLine(ASig, 1, "RU?!"); }, false},
        {"an unknown algorithm",
         [](QByteArray&, QByteArray& ASig, QByteArray&) {
             QByteArray Line = QByteArray::fromBase64(ASig.split('\n')[1]);
             Line[1] = 'X';
             ASig = ReplaceLine(ASig, 1, Line.toBase64());
         },
         false},
        {"an oversized file",
         [](QByteArray&, QByteArray& ASig, QByteArray&) { ASig += QByteArray(5000, '\n'); }, false},
        {"not a key", [](QByteArray&, QByteArray&, QByteArray& AKey) { AKey = "RWQ="; }, false},
        {"empty", [](QByteArray&, QByteArray& ASig, QByteArray&) { ASig.clear(); }, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QByteArray Bytes = Data, Signature = Signer.Sign(Data, "version=1.2.3.4"),
                   Key = Signer.PublicKeyLine();
        Case.Change(Bytes, Signature, Key);
        QByteArray Comment;
        QString Error;
        EXPECT_EQ(TMinisign::Verify(Bytes, Signature, Key, Comment, Error), Case.Verifies)
            << Error.toStdString();
        if (Case.Verifies)
            EXPECT_EQ(Comment, "version=1.2.3.4");
        else
            EXPECT_FALSE(Error.isEmpty());
    }
}
