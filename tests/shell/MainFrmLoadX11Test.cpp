#include "MainFrm.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

// This program links nothing of FFmpeg, so whatever of it is mapped came through the ring.
namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// Keeps what the process has mapped when the window's first paint begins.
class TMapsAtFirstPaint : public QObject {
public:
    explicit TMapsAtFirstPaint(QWidget* AWindow) : QObject(AWindow) { AWindow->installEventFilter(this); }

    QByteArray Maps;

    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && Maps.isEmpty())
            Maps = MappedFiles();
        return false;
    }
};

} // namespace

TEST(MainFrmLoadX11Test, FFmpegLoadsOnlyOnceTheRingIsPainted)
{
    ASSERT_FALSE(MappedFiles().contains("libav"));
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    // Installed after the ring's own painter, so it sees the paint first.
    const auto* Spy = new TMapsAtFirstPaint(Ring.get());
    Ring->show();
    ASSERT_TRUE(WaitFor([&] { return !Spy->Maps.isEmpty(); }));
    EXPECT_FALSE(Spy->Maps.contains("libav"));
    EXPECT_FALSE(Spy->Maps.contains("libvelora-encoder"));
    // Then, without a click, the encoder comes from the program's folder.
    const QByteArray Module = QFile::encodeName(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libvelora-encoder.so")));
    EXPECT_TRUE(WaitFor([&] { return MappedFiles().contains(Module); }));
    EXPECT_TRUE(MappedFiles().contains("libavcodec"));
}

