#pragma once

#include <QDateTime>
#include <QString>

// The version block of an executable (QVVersionNote.h). A file without one, or one that is no ELF
// file, leaves every field empty or 0; so does a block that is damaged.
class TQVPEVersion {
public:
    explicit TQVPEVersion(const QString& AFileName);

    int Build() const { return FBuild; }
    QString Comments() const { return FComments; }
    QString CompanyName() const { return FCompanyName; }
    // Null when the block carries no date.
    QDateTime FileDate() const { return FFileDate; }
    QString FileDescription() const { return FFileDescription; }
    // Masked by the block's flags mask.
    int FileFlags() const { return FFileFlags; }
    int FileOS() const { return FFileOS; }
    int FileType() const { return FFileType; }
    QString FileVersion() const { return FFileVersion; }
    QString InternalName() const { return FInternalName; }
    QString LegalCopyright() const { return FLegalCopyright; }
    QString LegalTradeMarks() const { return FLegalTradeMarks; }
    int Major() const { return FMajor; }
    int Minor() const { return FMinor; }
    QString OriginalFileName() const { return FOriginalFileName; }
    QString ProductName() const { return FProductName; }
    QString ProductVersion() const { return FProductVersion; }
    int Release() const { return FRelease; }
    // Language and code page, four upper-case hexadecimal digits each, language first.
    QString Translation() const { return FTranslation; }

private:
    void ReadBlock(QByteArrayView ABlock);

    int FBuild = 0;
    QString FComments;
    QString FCompanyName;
    QDateTime FFileDate;
    QString FFileDescription;
    int FFileFlags = 0;
    int FFileOS = 0;
    int FFileType = 0;
    QString FFileVersion;
    QString FInternalName;
    QString FLegalCopyright;
    QString FLegalTradeMarks;
    int FMajor = 0;
    int FMinor = 0;
    QString FOriginalFileName;
    QString FProductName;
    QString FProductVersion;
    int FRelease = 0;
    QString FTranslation;
};
