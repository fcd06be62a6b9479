/*
 * Tests how a machine code is built from firmware strings kept in a temporary folder laid out like
 * the sysfs DMI folder, with a machine-id file beside it. TFakeFirmware writes each piece as a
 * file, or makes a folder in its place. It then hands GetSMBIOSIdentity, GetBIOSIdentity and
 * GetMachineCode a TFirmwareSource that points at them. The tests fix the order of pieces in each
 * identity text, the fallback from system strings to BIOS strings to none, and the code's form: an
 * MD5 hex digest, a two-digit suffix and a check digit.
 */
#include "MachineCode.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Guid = QStringLiteral("{00000000-1111-2222-3333-444444444444}");

// A firmware folder of the test's own. A piece given as nullptr is a folder under its name: present but
// unreadable, as the files that only the administrator may read are for a user.
class TFakeFirmware {
public:
    explicit TFakeFirmware(std::initializer_list<std::pair<const char*, const char*>> APieces)
    {
        QDir().mkpath(Source.DmiFolder);
        for (const auto& [Name, Text] : APieces) {
            const QString Path = QDir(Source.DmiFolder).filePath(QLatin1String(Name));
            if (!Text) {
                QDir().mkpath(Path);
                continue;
            }
            QFile File(Path);
            File.open(QIODevice::WriteOnly);
            File.write(Text);
        }
    }

    void SetMachineId(const char* AText)
    {
        QFile File(Source.MachineIdFile);
        File.open(QIODevice::WriteOnly);
        File.write(AText);
    }

    // The order of these members matters: Source's initialiser calls Dir.filePath, so Dir must be
    // constructed first.
    QTemporaryDir Dir;
    TFirmwareSource Source{Dir.filePath(QStringLiteral("dmi/id/")),
                           Dir.filePath(QStringLiteral("machine-id"))};
};

} // namespace

TEST(MachineCodeTest, IdentityPiecesInTheirOrder)
{
    // sysfs ends its values with a line feed, which is no part of them.
    TFakeFirmware Firmware({{"product_name", "Model\n"},
                            {"sys_vendor", "Maker\n"},
                            {"product_version", "V1\n"},
                            {"product_serial", "S1\n"},
                            {"product_uuid", "UUID-1\n"},
                            {"bios_date", "01/02/2020\n"},
                            {"board_name", "Board\n"},
                            {"board_serial", "BS1\n"},
                            {"bios_vendor", "Bios Inc\n"},
                            {"bios_version", "2.3\n"}});
    QString Identity;
    ASSERT_TRUE(GetSMBIOSIdentity(Guid, QStringLiteral("01"), Identity, Firmware.Source));
    // The suffix sits between the serial and the UUID: Model, Maker, V1 and S1, then 01, then
    // UUID-1, the BIOS date, Board and BS1, all without their line feeds.
    EXPECT_EQ(Identity, Guid + QStringLiteral("ModelMakerV1S101UUID-101/02/2020BoardBS1") + Guid);
    ASSERT_TRUE(GetBIOSIdentity(Guid, QStringLiteral("07"), Identity, Firmware.Source));
    // The BIOS identity puts the vendor, the suffix 07, the date and the version in that order.
    EXPECT_EQ(Identity, Guid + QStringLiteral("Bios Inc0701/02/20202.3") + Guid);
}

TEST(MachineCodeTest, UnreadablePiecesAreEmptyAndTheMachineIdStandsForTheUuid)
{
    TFakeFirmware Firmware({{"product_name", "Model"},
                            {"product_serial", nullptr},
                            {"product_uuid", nullptr},
                            {"board_serial", nullptr}});
    Firmware.SetMachineId("0123abcd\n");
    QString Identity;
    ASSERT_TRUE(GetSMBIOSIdentity(Guid, QStringLiteral("01"), Identity, Firmware.Source));
    // The unreadable serial, UUID and board serial add nothing, and the machine id, without its
    // line feed, takes the UUID's place after the suffix.
    EXPECT_EQ(Identity, Guid + QStringLiteral("Model010123abcd") + Guid);
}

TEST(MachineCodeTest, ReadersFallBackInTurn)
{
    // With a product name the system identity is used and the BIOS vendor is left out; without one
    // the BIOS strings are used; with neither, only the suffix follows the leading GUID and no
    // closing GUID is added.
    const struct {
        const char* Name;
        std::initializer_list<std::pair<const char*, const char*>> Pieces;
        QString Identity; // what is hashed for suffix 1
    } Cases[] = {
        {"a system table",
         {{"product_name", "M"}, {"bios_vendor", "B"}},
         Guid + QStringLiteral("M01") + Guid},
        {"the BIOS strings alone",
         {{"bios_vendor", "B"}, {"bios_date", "D"}},
         Guid + QStringLiteral("B01D") + Guid},
        {"no firmware strings", {}, Guid + QStringLiteral("01")},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFakeFirmware Firmware(Case.Pieces);
        const QString Code = GetMachineCode(Guid, 1, Firmware.Source);
        // The first 32 characters are the digest of the identity's UTF-8 bytes; the suffix and the
        // check digit follow them.
        EXPECT_EQ(Code.left(32), StrToMD5Hex(Case.Identity.toUtf8()));
        EXPECT_EQ(Code, GetMachineCode(Guid, 1, Firmware.Source)) << "the same computer, the same code";
    }
}

TEST(MachineCodeTest, CodeIsDigestSuffixAndCheckDigit)
{
    TFakeFirmware Firmware({});
    const struct {
        int Suffix;
        const char* Text;
    } Cases[] = {{0, "00"}, {1, "01"}, {9, "09"}, {12, "12"}, {99, "99"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Suffix);
        const QString Code = GetMachineCode(Guid, Case.Suffix, Firmware.Source);
        // 32 hex digits, 2 suffix digits and 1 check digit make 35 characters.
        ASSERT_EQ(Code.size(), 35);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(Code.left(32)).hasMatch());
        EXPECT_EQ(Code.mid(32, 2), QLatin1String(Case.Text));
        int Sum = 0;
        for (const QChar Char : Code.left(34))
            Sum += Char.unicode();
        // The check digit is the sum of the first 34 character codes modulo 9, written as a digit
        // from 0 to 8; a suffix of 12, for instance, adds 49 and 50 to the sum.
        EXPECT_EQ(Code[34], QChar(u'0' + Sum % 9));
    }
}

TEST(MachineCodeTest, DigestAndCheckDigitOfKnownTexts)
{
    // RFC 1321's test suite.
    EXPECT_EQ(StrToMD5Hex(""), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(StrToMD5Hex("abc"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // An empty text gives 0, "a" gives 97 modulo 9, that is 7, and two 0xFF bytes give 510 modulo
    // 9, that is 6.
    EXPECT_EQ(MachineCodeCheckDigit(""), 0);
    EXPECT_EQ(MachineCodeCheckDigit("a"), 97 % 9);
    EXPECT_EQ(MachineCodeCheckDigit("\xff\xff"), 510 % 9) << "bytes count from 0 to 255";
}
