/*
 * Checks TAtomicFile::Write: it makes missing parent folders, replaces an existing file whole,
 * applies the rights it is given and accepts empty contents. When a write fails, the former file
 * must keep its contents and no temporary may be left beside it.
 */
#include "AtomicFile.h"
#include "FileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AtomicFileTest, WritesMakesFoldersAndReplaces)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("a/b/file.xml"));
    QString Error;
    ASSERT_TRUE(TAtomicFile::Write(Name, "first", Error)) << Error.toStdString();
    // The second write passes owner-only rights, so the checks below expect no group or other bits
    // while owner write stays set.
    ASSERT_TRUE(TAtomicFile::Write(Name, "second", Error, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ReadFile(Name), QByteArray("second"));
    const QFileDevice::Permissions Others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(Name) & Others);
    EXPECT_TRUE(QFile::permissions(Name) & QFileDevice::WriteOwner);
    // Empty contents are a valid write and must truncate the file to zero bytes, not fail.
    EXPECT_TRUE(TAtomicFile::Write(Name, "", Error));
    EXPECT_EQ(QFileInfo(Name).size(), 0);
}

TEST(AtomicFileTest, FailuresKeepTheOldFileAndLeaveNoTemporary)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("file.xml"));
    QString Error;
    ASSERT_TRUE(TAtomicFile::Write(Name, "old contents", Error));
    {
        // A write that the disk cuts short must not be renamed over the old file.
        const TFileSizeLimit Limit(64);
        EXPECT_FALSE(TAtomicFile::Write(Name, QByteArray(200, 'x'), Error));
    }
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_EQ(ReadFile(Name), QByteArray("old contents"));
    // Listing hidden entries too catches a leftover temporary, whatever its name starts with.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file.xml"});

    // No folder can be made below a regular file, so this write fails and must leave that file
    // untouched.
    EXPECT_FALSE(TAtomicFile::Write(Name + QStringLiteral("/below-a-file"), "x", Error));
    EXPECT_EQ(ReadFile(Name), QByteArray("old contents"));
}
