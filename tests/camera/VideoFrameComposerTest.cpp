#include "VideoFrameComposer.h"

#include "FrameTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <semaphore.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// The threads of this process.
int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A frame of RGB32 pixels whose last page cannot be read until the test lets it: the thread composing it
// stops there, in the middle of its frame, until Release.
class TTrappedFrame {
public:
    TTrappedFrame(int AWidth, QRgb AColour) : FPage(size_t(sysconf(_SC_PAGESIZE)))
    {
        FWidth = AWidth;
        FHeight = int(2 * FPage / (4 * size_t(AWidth)));
        FBytes = static_cast<std::uint8_t*>(
            mmap(nullptr, 2 * FPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        auto* Pixels = reinterpret_cast<QRgb*>(FBytes);
        std::fill(Pixels, Pixels + 2 * FPage / 4, AColour);
        mprotect(FBytes + FPage, FPage, PROT_NONE);
        sem_init(&FStopped, 0, 0);
        sem_init(&FGo, 0, 0);
        Current = this;
        struct sigaction Action {};
        Action.sa_sigaction = &TTrappedFrame::Trap;
        Action.sa_flags = SA_SIGINFO;
        sigaction(SIGSEGV, &Action, &FOldAction);
    }
    ~TTrappedFrame()
    {
        sigaction(SIGSEGV, &FOldAction, nullptr);
        Current = nullptr;
        munmap(FBytes, 2 * FPage);
        sem_destroy(&FStopped);
        sem_destroy(&FGo);
    }

    TCaptureFrame Frame() const
    {
        return PackedFrame(cpfRGB32, FBytes, 2 * FPage, FWidth, FHeight, 4 * FWidth);
    }
    QSize Size() const { return {FWidth, FHeight}; }
    // A thread has stopped on the trapped page, within the guard.
    bool WaitStopped()
    {
        timespec Deadline{};
        clock_gettime(CLOCK_REALTIME, &Deadline);
        Deadline.tv_sec += 60;
        return sem_timedwait(&FStopped, &Deadline) == 0;
    }
    void Release() { sem_post(&FGo); }

private:
    static void Trap(int ASignal, siginfo_t* AInfo, void*)
    {
        TTrappedFrame* Frame = Current;
        auto* At = static_cast<std::uint8_t*>(AInfo->si_addr);
        if (!Frame || At < Frame->FBytes + Frame->FPage || At >= Frame->FBytes + 2 * Frame->FPage) {
            signal(ASignal, SIG_DFL);
            raise(ASignal);
            return;
        }
        sem_post(&Frame->FStopped);
        while (sem_wait(&Frame->FGo) != 0) {
        }
        mprotect(Frame->FBytes + Frame->FPage, Frame->FPage, PROT_READ);
    }

    static inline TTrappedFrame* Current = nullptr;
    size_t FPage;
    int FWidth = 0;
    int FHeight = 0;
    std::uint8_t* FBytes = nullptr;
    sem_t FStopped;
    sem_t FGo;
    struct sigaction FOldAction {};
};

} // namespace

TEST(VideoFrameComposerTest, RotateFlipTypesFollowTheTable)
{
    struct TCase {
        const char* name;
        quint8 Angle;
        bool FlipHorz, FlipVert;
        TGPRotateFlipType Expected;
    };
    const TCase Cases[] = {
        {"0", 0, false, false, RotateNoneFlipNone},         {"0 x", 0, true, false, RotateNoneFlipX},
        {"0 y", 0, false, true, RotateNoneFlipY},           {"0 xy", 0, true, true, RotateNoneFlipXY},
        {"1", 1, false, false, Rotate90FlipNone},           {"1 x", 1, true, false, Rotate90FlipX},
        {"1 y", 1, false, true, Rotate90FlipY},             {"1 xy", 1, true, true, Rotate90FlipXY},
        {"2", 2, false, false, Rotate180FlipNone},          {"2 x", 2, true, false, Rotate180FlipX},
        {"2 y", 2, false, true, Rotate180FlipY},            {"2 xy", 2, true, true, Rotate180FlipXY},
        {"3", 3, false, false, Rotate270FlipNone},          {"3 x", 3, true, false, Rotate270FlipX},
        {"3 y", 3, false, true, Rotate270FlipY},            {"3 xy", 3, true, true, Rotate270FlipXY},
        {"4 neither turns nor mirrors", 4, true, true, RotateNoneFlipNone},
        {"255", 255, true, false, RotateNoneFlipNone},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(RotateFlipTypeOf(Case.Angle, Case.FlipHorz, Case.FlipVert), Case.Expected) << Case.name;
    EXPECT_EQ(int(Rotate90FlipXY), 3);
    EXPECT_EQ(int(Rotate180FlipXY), 0);
}

TEST(VideoFrameComposerTest, ZoomAndPanCropTheFrame)
{
    struct TCase {
        const char* name;
        int Width, Height;
        float Zoom;
        int PanX, PanY;
        TGPRect Source;
        int NewPanX, NewPanY;
        double Scale = 1.0; // window pixels per frame pixel at zoom 1
    };
    const TCase Cases[] = {
        {"zoom 1 shows everything and resets the pan", 640, 480, 1.0f, 50, -30, {0, 0, 640, 480}, 0, 0},
        {"zoom 2 keeps a pan inside the frame", 640, 480, 2.0f, 100, 0, {110, 120, 320, 240}, 100, 0},
        {"zoom 2 clamps a pan past the left edge", 640, 480, 2.0f, 400, 0, {0, 120, 320, 240}, 320, 0},
        {"zoom 2 clamps a pan past the bottom", 640, 480, 2.0f, 0, -1000, {160, 240, 320, 240}, 0, -240},
        // 641 / 2 = 320.5 rounds to 320; a pan of 3 gives 1.5 -> 2 and one of 5 gives 2.5 -> 2.
        {"halves round to even", 641, 481, 2.0f, 3, 5, {158, 118, 320, 240}, 4, 4},
        {"zoom 3", 640, 480, 3.0f, 30, 0, {203, 160, 213, 160}, 30, 0},
        {"zoom 0 keeps everything", 640, 480, 0.0f, 77, 9, {0, 0, 0, 0}, 77, 9},
        // 1280 x 720 shown on 1920 x 1080 at 140 %: a frame pixel covers 2.1 window pixels, so a drag of
        // 100 moves 48 of them.
        {"the pan counts window pixels", 1280, 720, 1.4f, 100, 0, {135, 103, 914, 514}, 101, 0, 1.5},
    };
    for (const TCase& Case : Cases) {
        const TZoomCrop Crop =
            CropByZoom(Case.Width, Case.Height, Case.Zoom, Case.PanX, Case.PanY, Case.Scale, Case.Scale);
        EXPECT_EQ(Crop.Source, Case.Source) << Case.name;
        EXPECT_EQ(Crop.PanX, Case.NewPanX) << Case.name;
        EXPECT_EQ(Crop.PanY, Case.NewPanY) << Case.name;
    }
}

// The capture thread composes a frame without the lock: a paint meanwhile draws the picture shown before.
TEST(VideoFrameComposerTest, APaintWhileAFrameIsComposedDrawsTheLastPictureAtOnce)
{
    TTrappedFrame Trapped(64, qRgb(0, 0, 255));
    TVideoFrameComposer Composer;
    Composer.SetZoomRate(1.0f);
    Composer.Resize(Trapped.Size());
    QImage Red(Trapped.Size(), QImage::Format_RGB32);
    Red.fill(Qt::red);
    ASSERT_TRUE(Composer.Compose(FrameOf(Red)));

    std::thread Capture([&] { Composer.Compose(Trapped.Frame()); });
    ASSERT_TRUE(Trapped.WaitStopped());
    QImage Painted(Trapped.Size(), QImage::Format_RGB32);
    Painted.fill(Qt::white);
    std::atomic<bool> Done = false;
    // On a thread of its own, so that a paint that waits cannot hold the test up for ever.
    std::thread Paint([&] {
        QPainter Painter(&Painted);
        Composer.PaintTo(Painter, Painted.rect());
        Done = true;
    });
    const auto Start = std::chrono::steady_clock::now();
    while (!Done && std::chrono::steady_clock::now() - Start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool PaintedMeanwhile = Done;
    Trapped.Release();
    Capture.join();
    Paint.join();
    EXPECT_TRUE(PaintedMeanwhile);
    EXPECT_EQ(Painted, Red);

    QImage After(Trapped.Size(), QImage::Format_RGB32);
    QPainter Painter(&After);
    Composer.PaintTo(Painter, After.rect());
    EXPECT_EQ(After.pixel(10, 10), qRgb(0, 0, 255));
}

// Qt splits the drawing of pictures it must convert over threads of its own and waits for them, which a busy
// machine makes long: the picture shown is of the kind it copies on the spot.
TEST(VideoFrameComposerTest, PaintingAFullHdPictureWaitsForNoOtherThread)
{
    TVideoFrameComposer Composer;
    Composer.SetZoomRate(1.0f);
    Composer.Resize({1920, 1080});
    QImage Frame(1920, 1080, QImage::Format_RGB32);
    Frame.fill(Qt::darkGreen);
    ASSERT_TRUE(Composer.Compose(FrameOf(Frame)));
    QImage Window(1920, 1080, QImage::Format_RGB32);
    const int Threads = ThreadCount();
    {
        QPainter Painter(&Window);
        Composer.PaintTo(Painter, Window.rect());
    }
    EXPECT_EQ(ThreadCount(), Threads);
    EXPECT_EQ(Window, Frame);
}
