/*
 * Tests named shared memory blocks created while a temporary runtime folder is named by an
 * environment variable. A name that differs only by backslashes opens the block already made, and
 * the global flag gives a block of its own. A block of the same name but another size fails. The
 * tests expect State() to be 0 for a new block, 1 for an existing one and 2 for a failure; a
 * failure leaves Handle() at -1 and Memory() null.
 */
#include "QVClasses.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class TQVShareMemTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RuntimeDir = new QTemporaryDir();
        // Set once for the whole suite, before any block is made, so that every block of these
        // tests lives in the temporary folder deleted at teardown.
        qputenv("VELORA_TEST_RUNTIME_DIR", QFile::encodeName(RuntimeDir->path()));
    }
    static void TearDownTestSuite()
    {
        delete RuntimeDir;
        RuntimeDir = nullptr;
    }

    // The process id fills %1, so two runs of the suite at once never open each other's blocks.
    static QString UniqueName(const QString& AText) { return AText.arg(QCoreApplication::applicationPid()); }

    static inline QTemporaryDir* RuntimeDir = nullptr;
};

} // namespace

TEST_F(TQVShareMemTest, BackslashesDoNotCount)
{
    TQVShareMem Plain(UniqueName(QStringLiteral("QVClassesTest-%1-{AB-CD}")), false, 32);
    ASSERT_EQ(Plain.State(), 0);
    std::memcpy(Plain.Memory(), "shared", 6);

    // Both names differ from the first one only by backslashes, so each must open the block
    // written above and read "shared" from it.
    for (const QString& Name : {QStringLiteral("QVClassesTest-%1-{AB-CD\\}"),
                                QStringLiteral("\\QVClasses\\Test-%1-{AB\\-CD}\\\\")}) {
        TQVShareMem Same(UniqueName(Name), false, 32);
        EXPECT_EQ(Same.State(), 1) << qPrintable(Name);
        ASSERT_NE(Same.Memory(), nullptr);
        EXPECT_EQ(std::memcmp(Same.Memory(), "shared", 6), 0);
    }
    TQVShareMem Global(UniqueName(QStringLiteral("QVClassesTest-%1-{AB-CD}")), true, 32);
    EXPECT_EQ(Global.State(), 0) << "the global flag names a block of its own";
}

TEST_F(TQVShareMemTest, FailureShowsOnlyInState)
{
    TQVShareMem Maker(UniqueName(QStringLiteral("QVClassesTest-%1-size")), false, 32);
    ASSERT_EQ(Maker.State(), 0);
    EXPECT_GE(Maker.Handle(), 0);

    // The name of Maker with twice its size: opening is refused rather than resizing the block,
    // and nothing is thrown.
    TQVShareMem Other(UniqueName(QStringLiteral("QVClassesTest-%1-size")), false, 64);
    EXPECT_EQ(Other.State(), 2);
    EXPECT_EQ(Other.Handle(), -1);
    EXPECT_EQ(Other.Memory(), nullptr);
}
