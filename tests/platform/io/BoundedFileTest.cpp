/*
 * Checks TBoundedFile::Read against a 64-byte cap over a table of file kinds, each built fresh at
 * one path. Regular files at or under the cap, and links to them, are read. Missing paths and
 * dangling links report missing. Oversize files, pipes, devices and folders are refused. A second
 * test expects a file without read rights to report unreadable.
 */
#include "BoundedFile.h"
#include "FileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

TEST(BoundedFileTest, ReadsOnlyARegularFileUpToTheCap)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("file"));
    const QByteArray Path = QFile::encodeName(Name);
    // Make builds the case's object at Name and returns false only when the setup itself fails.
    struct TCase {
        const char* Name;
        std::function<bool()> Make;
        TBoundedRead Result;
        QByteArray Bytes;
    } const Cases[] = {
        {"regular file", [&] { return WriteFile(Name, "settings"); }, TBoundedRead::brRead, "settings"},
        {"exactly at the cap", [&] { return WriteFile(Name, QByteArray(64, 'c')); }, TBoundedRead::brRead,
         QByteArray(64, 'c')},
        {"empty file", [&] { return WriteFile(Name, ""); }, TBoundedRead::brRead, ""},
        {"link to a regular file",
         [&] { return WriteFile(Name + QStringLiteral(".real"), "real") && QFile::link(Name + ".real", Name); },
         TBoundedRead::brRead, "real"},
        {"missing", [] { return true; }, TBoundedRead::brMissing, ""},
        {"dangling link", [&] { return QFile::link(Name + QStringLiteral(".none"), Name); },
         TBoundedRead::brMissing, ""},
        {"one byte over the cap", [&] { return WriteFile(Name, QByteArray(65, 'c')); },
         TBoundedRead::brTooLarge, ""},
        {"named pipe without writer", [&] { return ::mkfifo(Path.constData(), 0600) == 0; },
         TBoundedRead::brNotRegular, ""},
        {"link to /dev/zero", [&] { return ::symlink("/dev/zero", Path.constData()) == 0; },
         TBoundedRead::brNotRegular, ""},
        {"folder", [&] { return QDir().mkpath(Name); }, TBoundedRead::brNotRegular, ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Both removals run because the previous case may have left a file, a link or a folder at
        // Name.
        QFile::remove(Name);
        QDir(Name).removeRecursively();
        ASSERT_TRUE(Case.Make());
        // Starting from junk shows that every outcome, not only brRead, sets the output; for
        // instance a missing file must leave it empty.
        QByteArray Bytes = "left over";
        QString Error;
        EXPECT_EQ(TBoundedFile::Read(Name, 64, Bytes, Error), Case.Result);
        EXPECT_EQ(Bytes, Case.Bytes);
        // Missing counts as a normal outcome like a read, so only the refusals and failures carry
        // an error text.
        EXPECT_EQ(Error.isEmpty(), Case.Result == TBoundedRead::brRead || Case.Result == TBoundedRead::brMissing)
            << Error.toStdString();
    }
}

TEST(BoundedFileTest, UnreadableFileIsNoDamage)
{
    // Rights bits do not stop the superuser from opening the file, so the unreadable case cannot
    // be built.
    if (geteuid() == 0)
        GTEST_SKIP() << "the owner's rights do not bind the superuser";
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(WriteFile(Name, "settings"));
    // Write-only for the owner: the file exists and is regular, so only opening it for reading
    // fails.
    ASSERT_TRUE(QFile::setPermissions(Name, QFileDevice::WriteOwner));
    QByteArray Bytes;
    QString Error;
    EXPECT_EQ(TBoundedFile::Read(Name, 64, Bytes, Error), TBoundedRead::brUnreadable);
    EXPECT_FALSE(Error.isEmpty());
}
