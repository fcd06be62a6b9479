/*
 * Derives the machine code from firmware strings read as files of a DMI folder. The system-board
 * identity is tried first, then the BIOS form, then just GUID plus suffix. The MD5 hex digest gets
 * the two-digit suffix and then a check digit over that text. TFirmwareReader only checks that its
 * table's entry exists; each piece it cannot read comes back empty.
 */
#include "MachineCode.h"

#include "QVSystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

// Firmware strings are short; a file that says more is not one of them.
constexpr qint64 MaxPieceSize = 1024;

// An unopenable file gives an empty piece. Reads at most MaxPieceSize bytes and trims whitespace
// such as the trailing newline.
QString ReadPiece(const QString& AFileName)
{
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(File.read(MaxPieceSize)).trimmed();
}

class TFirmwareReader {
public:
    // A reader fails when the firmware shows no table of its kind, named by one of its entries.
    TFirmwareReader(const TFirmwareSource& ASource, const char* AEntry) : FSource(ASource)
    {
        // Only existence is checked: an entry that exists but cannot be read still passes and
        // reads as empty.
        if (!QFileInfo::exists(QDir(ASource.DmiFolder).filePath(QLatin1String(AEntry))))
            throw std::runtime_error("no firmware table");
    }

    QString Piece(const char* AName) const
    {
        return ReadPiece(QDir(FSource.DmiFolder).filePath(QLatin1String(AName)));
    }

    QString SystemUUID() const
    {
        const QString Uuid = Piece("product_uuid");
        // An unreadable product_uuid reads as empty, which switches to the machine-id file.
        return Uuid.isEmpty() ? ReadPiece(FSource.MachineIdFile) : Uuid;
    }

private:
    // A reference: the source must outlive the reader, as it does within each Get…Identity call.
    const TFirmwareSource& FSource;
};

// Pads to two digits: 7 gives "07" and 42 gives "42"; 100 gives three digits.
QString SuffixText(int ASuffix)
{
    return ASuffix < 10 ? QStringLiteral("0") + QString::number(ASuffix) : QString::number(ASuffix);
}

} // namespace

bool GetSMBIOSIdentity(QStringView AGuid, const QString& ASuffixText, QString& AIdentity,
                       const TFirmwareSource& ASource)
{
    try {
        const TFirmwareReader Reader(ASource, "product_name");
        const QString Guid = AGuid.toString();
        AIdentity = Guid + Reader.Piece("product_name") + Reader.Piece("sys_vendor") +
                    Reader.Piece("product_version") + Reader.Piece("product_serial") + ASuffixText +
                    Reader.SystemUUID() + Reader.Piece("bios_date") + Reader.Piece("board_name") +
                    Reader.Piece("board_serial") + Guid;
        return true;
    } catch (const std::exception&) {
        // Catches the reader's throw when the table is absent, leaving AIdentity untouched.
        return false;
    }
}

bool GetBIOSIdentity(QStringView AGuid, const QString& ASuffixText, QString& AIdentity,
                     const TFirmwareSource& ASource)
{
    try {
        const TFirmwareReader Reader(ASource, "bios_vendor");
        const QString Guid = AGuid.toString();
        // Linux shows no copyright line of the firmware: that piece stays empty.
        const QString Copyright;
        AIdentity = Guid + Copyright + Reader.Piece("bios_vendor") + ASuffixText + Reader.Piece("bios_date") +
                    Reader.Piece("bios_version") + Guid;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString StrToMD5Hex(QByteArrayView AText)
{
    return QString::fromLatin1(QCryptographicHash::hash(AText, QCryptographicHash::Md5).toHex());
}

int MachineCodeCheckDigit(QByteArrayView AText)
{
    int Sum = 0;
    for (const char Char : AText)
        Sum = (Sum + uchar(Char)) % 9;
    return Sum;
}

// The texts are hashed as UTF-8, the code page of the Linux desktop.
QString GetMachineCode(QStringView AGuid, int ASuffix, const TFirmwareSource& ASource)
{
    const QString Suffix = SuffixText(ASuffix);
    QString Identity;
    // Short-circuits: the BIOS form is tried only when the board form fails.
    if (!GetSMBIOSIdentity(AGuid, Suffix, Identity, ASource) &&
        !GetBIOSIdentity(AGuid, Suffix, Identity, ASource))
        Identity = AGuid.toString() + Suffix;
    const QString Code = StrToMD5Hex(WideToUtf8(Identity)) + Suffix;
    // 32 hex digits, 2 suffix digits and 1 check digit make 35 characters.
    return Code + QString::number(MachineCodeCheckDigit(WideToUtf8(Code)));
}
