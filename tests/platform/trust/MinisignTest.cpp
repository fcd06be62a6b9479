/*
 * Checks how TMinisign verifies minisign signatures against a public key, handing back the trusted
 * comment or an error text. One test starts from a signature made by TTestSigner and changes the
 * data, the signature file or the key in one way per case. The other makes a key and signatures
 * with the minisign tool itself and checks them over the whole data and through TMinisignDigest
 * fed in uneven pieces. It then checks that one flipped bit fails both checks.
 */
#include "Minisign.h"

#include "MinisignTestSupport.h"

#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Change edits the data, the signature file and the key in place before verification. Verifies is
// the expected result.
struct TCase {
    const char* Name;
    std::function<void(QByteArray& AData, QByteArray& ASignature, QByteArray& AKey)> Change;
    bool Verifies;
};

// Runs the minisign tool in AFolder; its output on failure.
QByteArray RunMinisign(const QString& AFolder, const QStringList& AArguments)
{
    QProcess Tool;
    Tool.setWorkingDirectory(AFolder);
    Tool.setProcessChannelMode(QProcess::MergedChannels);
    Tool.start(QStandardPaths::findExecutable(QStringLiteral("minisign")), AArguments);
    // Closing its input makes any read from standard input end at once instead of waiting out the
    // timeout.
    Tool.closeWriteChannel();
    // A timeout, a crash and a non-zero exit all count as failure. With merged channels, readAll
    // carries both the tool's output and its error text.
    if (!Tool.waitForFinished(60000) || Tool.exitStatus() != QProcess::NormalExit || Tool.exitCode() != 0)
        return "minisign failed: " + Tool.readAll();
    return {};
}

QByteArray ReadAll(const QString& AFileName)
{
    QFile File(AFileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

QByteArray ReplaceLine(const QByteArray& AFile, int AIndex, const QByteArray& ALine)
{
    QList<QByteArray> Lines = AFile.split('\n');
    // AIndex must be below the number of lines. A trailing newline leaves an empty last element,
    // so join restores it.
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
             // The last argument false gives the plain form, which signs the data itself. The
             // loop's untouched signature is the prehashed form.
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
             // Index 2 is the trusted comment line, which the global signature covers, so an
             // edited comment must fail.
             ASig = ReplaceLine(ASig, 2, "trusted comment: version=9.9.9.9");
         },
         false},
        {"another key", [&](QByteArray&, QByteArray&, QByteArray& AKey) { AKey = Other.PublicKeyLine(); },
         false},
        {"another key under the same id",
         [&](QByteArray&, QByteArray&, QByteArray& AKey) {
             // The decoded key keeps its first ten bytes, the algorithm tag and the key id, and
             // takes the other signer's bytes after them. The id therefore matches, but the key
             // does not.
             QByteArray Mixed = QByteArray::fromBase64(AKey);
             Mixed.replace(10, 32, QByteArray::fromBase64(Other.PublicKeyLine()).mid(10));
             AKey = Mixed.toBase64();
         },
         false},
        {"three lines",
         [](QByteArray&, QByteArray& ASig, QByteArray&) {
             // Searching back from the second-to-last byte skips the final newline, so left cuts
             // off the last line, the global signature.
             ASig = ASig.left(ASig.lastIndexOf('\n', ASig.size() - 2));
         },
         false},
        {"broken base64",
         [](QByteArray&, QByteArray& ASig, QByteArray&) { ASig = ReplaceLine(ASig, 1, "RU?!"); }, false},
        {"an unknown algorithm",
         [](QByteArray&, QByteArray& ASig, QByteArray&) {
             // Index 1 is the signature line. Its decoded second byte is part of the algorithm
             // tag, so 'X' gives a tag the verifier does not know.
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
        // Every case starts from fresh copies of the data, a signature in the default form and the
        // key line.
        QByteArray Bytes = Data, Signature = Signer.Sign(Data, "version=1.2.3.4"),
                   Key = Signer.PublicKeyLine();
        Case.Change(Bytes, Signature, Key);
        QByteArray Comment;
        QString Error;
        EXPECT_EQ(TMinisign::Verify(Bytes, Signature, Key, Comment, Error), Case.Verifies)
            << Error.toStdString();
        // A verified signature must hand back its trusted comment, and a rejected one must come
        // with an error text.
        if (Case.Verifies)
            EXPECT_EQ(Comment, "version=1.2.3.4");
        else
            EXPECT_FALSE(Error.isEmpty());
    }
}

// Signatures made by the minisign tool itself, so that the verifier is not only checked against the
// tests' own reading of the format.
TEST(MinisignTest, TheMinisignToolsSignaturesVerify)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("minisign")).isEmpty())
        << "the minisign tool is missing: run scripts/install-deps.sh";
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    // -G makes a key pair without a password (-W), writing key.pub and key.sec into the folder.
    ASSERT_EQ(RunMinisign(Folder.path(), {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
                                          QStringLiteral("key.pub"), QStringLiteral("-s"), QStringLiteral("key.sec")}),
              QByteArray());
    // Several of the digest's blocks and an odd tail, with every byte value.
    QByteArray Data;
    // I * 7 alone repeats every 256 bytes, so I / 256 shifts each run. For example, byte 256 is
    // (1792 + 1) & 0xFF = 1.
    for (int I = 0; I < 300007; ++I)
        Data.append(char((I * 7 + I / 256) & 0xFF));
    {
        QFile File(Folder.filePath(QStringLiteral("setup.bin")));
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        ASSERT_EQ(File.write(Data), Data.size());
    }
    const QByteArray Key = ReadAll(Folder.filePath(QStringLiteral("key.pub")));

    const struct {
        const char* Name;
        QStringList Extra;
        QByteArray Comment;
        bool Prehashed;
    } Cases[] = {
        {"prehashed, the tool's default", {}, "version=2.0.0.0 timestamp:1700000000", true},
        {"plain, the legacy form", {QStringLiteral("-l")}, "version=1.2.3.4", false},
        {"a comment with Chinese and spaces", {}, "版本 version=3.0.0.1  end", true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString SignatureFile = Folder.filePath(QStringLiteral("setup.bin.minisig"));
        // Removing the previous case's file makes sure the signature read below is the one this
        // run made.
        QFile::remove(SignatureFile);
        // -S signs, -m names the file and -t sets the trusted comment. Extra adds -l for the
        // legacy form.
        ASSERT_EQ(RunMinisign(Folder.path(), QStringList{QStringLiteral("-S"), QStringLiteral("-s"),
                                                         QStringLiteral("key.sec"), QStringLiteral("-m"),
                                                         QStringLiteral("setup.bin"), QStringLiteral("-t"),
                                                         QString::fromUtf8(Case.Comment)} +
                                                 Case.Extra),
                  QByteArray());
        const QByteArray Signature = ReadAll(SignatureFile);
        QByteArray Comment;
        QString Error;
        EXPECT_TRUE(TMinisign::Verify(Data, Signature, Key, Comment, Error)) << Error.toStdString();
        EXPECT_EQ(Comment, Case.Comment);

        // The digest taken in uneven pieces, as a download arrives.
        TMinisignDigest Digest;
        // Steps grow as 1, 4, 13, 40, 121 and so on, so pieces start at 0, 1, 5, 18, 58, 179 and
        // so on. min clips the last piece to the bytes left.
        for (qsizetype At = 0, Step = 1; At < Data.size(); At += Step, Step = Step * 3 + 1)
            Digest.Update(QByteArrayView(Data).sliced(At, std::min(Step, Data.size() - At)));
        Comment.clear();
        // Only a prehashed signature can be checked from the digest alone, so for the legacy form
        // the call must fail.
        EXPECT_EQ(TMinisign::VerifyDigest(Digest.Final(), Signature, Key, Comment, Error), Case.Prehashed)
            << Error.toStdString();
        if (Case.Prehashed) {
            EXPECT_EQ(Comment, Case.Comment);
        }

        QByteArray Changed = Data;
        // One flipped low bit in the middle must fail both the whole-data check and the digest
        // check.
        Changed[150000] = char(Changed[150000] ^ 1);
        EXPECT_FALSE(TMinisign::Verify(Changed, Signature, Key, Comment, Error));
        TMinisignDigest ChangedDigest;
        ChangedDigest.Update(Changed);
        EXPECT_FALSE(TMinisign::VerifyDigest(ChangedDigest.Final(), Signature, Key, Comment, Error));
    }
}
