#pragma once

#include <QByteArrayView>
#include <QString>

// Where the firmware strings come from; tests give folders of their own.
struct TFirmwareSource {
    QString DmiFolder = QStringLiteral("/sys/class/dmi/id/");
    // Stands in for the system UUID, which only the administrator may read.
    QString MachineIdFile = QStringLiteral("/etc/machine-id");
};

// The install identifier: the MD5 digest (32 lower-case hex digits) of an identity text made of firmware
// strings framed by the product GUID, then the suffix as two digits, then a check digit; 35 characters
// for suffixes 0 to 99. The same computer always gives the same text.
QString GetMachineCode(QStringView AGuid, int ASuffix, const TFirmwareSource& ASource = TFirmwareSource());

// The identity texts of the system-board form and of the BIOS form. False when the firmware strings
// cannot be read at all; a string that cannot be read (a file only the administrator may read) is empty.
bool GetSMBIOSIdentity(QStringView AGuid, const QString& ASuffixText, QString& AIdentity,
                       const TFirmwareSource& ASource = TFirmwareSource());
bool GetBIOSIdentity(QStringView AGuid, const QString& ASuffixText, QString& AIdentity,
                     const TFirmwareSource& ASource = TFirmwareSource());
QString StrToMD5Hex(QByteArrayView AText);
// The sum of the bytes modulo 9.
int MachineCodeCheckDigit(QByteArrayView AText);
