/*
 * Tests the file helpers against a real temporary folder holding files, links, a FIFO and folders.
 * FindFiles appends full paths that match a mask, optionally walking subfolders. ForceFileDir
 * creates the folders of a path, GetFileSize reports the size of regular files only, and
 * LongPathName resolves links and dots. ModulePath and AppPath give a real containing folder with
 * a trailing slash.
 */
#include "QVFilefn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Any failure to open ends only this helper, so the fixture's later ASSERTs still run.
void MakeFile(const QString& APath, const QByteArray& AData = "x")
{
    QFile File(APath);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(AData);
}

// a.jpg, A.JPG, b.png, notes, alias.jpg -> b.png, fifo.jpg (a FIFO), loop.jpg -> the folder itself,
// pics.jpg/c.jpg, pics/d.jpg
class TFindFilesTest : public testing::Test {
protected:
    // Each test gets a fresh folder, because FTemp is a member that removes the folder when the
    // fixture is destroyed.
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        FRoot = FTemp.path() + u'/';
        MakeFile(FRoot + "a.jpg");
        MakeFile(FRoot + "A.JPG");
        MakeFile(FRoot + "b.png");
        MakeFile(FRoot + "notes");
        ASSERT_TRUE(QFile::link(FRoot + "b.png", FRoot + "alias.jpg"));
        ASSERT_EQ(mkfifo(QFile::encodeName(FRoot + "fifo.jpg").constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(FTemp.path(), FRoot + "loop.jpg"));
        ASSERT_TRUE(QDir(FRoot).mkdir("pics.jpg"));
        MakeFile(FRoot + "pics.jpg/c.jpg");
        ASSERT_TRUE(QDir(FRoot).mkdir("pics"));
        MakeFile(FRoot + "pics/d.jpg");
    }

    QTemporaryDir FTemp;
    QString FRoot;
};

TEST_F(TFindFilesTest, AppendsMatchingFilesInNameOrder)
{
    struct TCase {
        const char* Folder; // appended to the root's path, which has no trailing slash
        const char* Mask;
        bool Recursive;
        QStringList Expected; // relative to the root
    } Cases[] = {
        {"", "*.jpg", true, {"A.JPG", "a.jpg", "alias.jpg", "pics.jpg/c.jpg"}},
        {"", "*.jpg", false, {"A.JPG", "a.jpg", "alias.jpg"}},
        {"", "*", true, {"A.JPG", "a.jpg", "alias.jpg", "b.png", "notes", "pics/d.jpg", "pics.jpg/c.jpg"}},
        {"", "*.*", false, {"A.JPG", "a.jpg", "alias.jpg", "b.png", "notes"}},
        {"", "?.PNG", true, {"b.png"}},
        {"", "[ab].jpg", true, {}},
        {"/pics/", "*.jpg", true, {"pics/d.jpg"}},
        {"/pics", "*.jpg", true, {"pics/d.jpg"}},
        {"/missing", "*", true, {}},
    };
    // From the table: matching ignores case ("A.JPG" for "*.jpg") and sorts upper case first. A
    // link to a file counts, while the FIFO and the link back to the root are skipped. A folder
    // named pics.jpg is never listed but is searched when recursive. A folder's own files come
    // before those of its subfolders. "*.*" also takes "notes", which has no dot, and "[ab]" is no
    // character class. A trailing slash on the folder changes nothing, and a missing folder adds
    // nothing.
    for (const TCase& Case : Cases) {
        // The "kept" entry shows that FindFiles appends to the list instead of clearing it.
        QStringList List{"kept"};
        TQVFilefn::FindFiles(FTemp.path() + Case.Folder, Case.Mask, Case.Recursive, List);
        QStringList Expected{"kept"};
        for (const QString& Relative : Case.Expected)
            Expected.append(FRoot + Relative);
        EXPECT_EQ(List, Expected) << Case.Folder << " " << Case.Mask << " " << Case.Recursive;
    }
}

TEST(QVFilefnTest, ForceFileDirCreatesMissingLevels)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    const QString Root = Temp.path() + u'/';

    TQVFilefn::ForceFileDir(Root + "file.txt");
    // With no missing folder in the path, nothing is created, not even the file.
    EXPECT_TRUE(QDir(Root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    TQVFilefn::ForceFileDir(Root + "one/two/three/file.txt");
    EXPECT_TRUE(QFileInfo(Root + "one/two/three").isDir());
    EXPECT_FALSE(QFileInfo::exists(Root + "one/two/three/file.txt"));

    // A trailing slash makes the last part a folder to create.
    TQVFilefn::ForceFileDir(Root + "one/two/three/four/");
    EXPECT_TRUE(QFileInfo(Root + "one/two/three/four").isDir());
}

TEST(QVFilefnTest, GetFileSizeOfFilesOnly)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    const QString Root = Temp.path() + u'/';
    ASSERT_EQ(mkfifo(QFile::encodeName(Root + "fifo").constData(), 0600), 0);

    // Missing paths, folders, FIFOs and the empty string all give 0 rather than an error.
    EXPECT_EQ(TQVFilefn::GetFileSize(Root + "missing"), 0);
    EXPECT_EQ(TQVFilefn::GetFileSize(Temp.path()), 0);
    EXPECT_EQ(TQVFilefn::GetFileSize(Root + "fifo"), 0);
    EXPECT_EQ(TQVFilefn::GetFileSize(QString()), 0);

    QFile Writer(Root + "growing.bin");
    ASSERT_TRUE(Writer.open(QIODevice::WriteOnly));
    Writer.write(QByteArray(1234, 'z'));
    // QFile buffers its writes, so without the flush the size seen by name would still be 0.
    ASSERT_TRUE(Writer.flush());
    EXPECT_EQ(TQVFilefn::GetFileSize(Writer.fileName()), 1234);
}

TEST(QVFilefnTest, LongPathNameResolvesLinksAndDots)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    // The temporary path may itself pass through a link, so the expected results are built from
    // its resolved form.
    const QString Real = QFileInfo(Temp.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(Real).mkdir("real"));
    MakeFile(Real + "/real/file");
    ASSERT_TRUE(QFile::link(Real + "/real", Real + "/link"));

    // "link/.." resolves through the link, so it lands in Real, whose "real/./file" is the same
    // file.
    EXPECT_EQ(TQVFilefn::LongPathName(Real + "/link/../real/./file"), Real + "/real/file");
    EXPECT_EQ(TQVFilefn::LongPathName(Real + "/link/file"), Real + "/real/file");
    // A path whose last part does not exist resolves to an empty string, not to a partial path.
    EXPECT_EQ(TQVFilefn::LongPathName(Real + "/link/missing"), QString());
    EXPECT_EQ(TQVFilefn::LongPathName(QString()), QString());
}

TEST(QVFilefnTest, ModulePathIsTheRealFolder)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    const QString Real = QFileInfo(Temp.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(Real).mkpath("lib/plugins"));
    MakeFile(Real + "/lib/plugins/module.so");
    ASSERT_TRUE(QFile::link(Real + "/lib/plugins/module.so", Real + "/module.so"));

    // The folder of the link's target, not of the link, with a trailing slash.
    EXPECT_EQ(TQVFilefn::ModulePath(Real + "/module.so"), Real + "/lib/plugins/");
    EXPECT_EQ(TQVFilefn::ModulePath(Real + "/missing.so"), QString());

    const QString AppPath = TQVFilefn::AppPath();
    EXPECT_TRUE(AppPath.endsWith(u'/'));
    // Assumes the test binary is named QVFilefnTest and sits in the folder AppPath returns.
    EXPECT_TRUE(QFileInfo(AppPath + "QVFilefnTest").isFile()) << AppPath.toStdString();
}

} // namespace
