/*
 * Implements a camera with no hardware. Its one format is YUYV at the configured size and rate.
 * Start spawns Run, which fills one of two alternating buffers with the test pattern and hands it
 * to the sink, then paces itself to the frame rate. When the sink is late it counts the frames it
 * skips as dropped. Brightness is an atomic offset applied to luma when each frame is made, so it
 * can change while streaming. Stop and the destructor raise FStopping and join the thread.
 */
#include "SyntheticDevice.h"

#include <QRegularExpression>

#include <chrono>
#include <cstring>

#include <linux/videodev2.h>

TSyntheticDevice::TSyntheticDevice(int AWidth, int AHeight, int AFramesPerSecond)
    : FWidth(AWidth), FHeight(AHeight), FFramesPerSecond(AFramesPerSecond)
{
}

TSyntheticDevice::~TSyntheticDevice()
{
    // Joins the thread before the members it reads are destroyed.
    Stop();
}

bool TSyntheticDevice::SizeFromEnvironment(int& AWidth, int& AHeight)
{
    // The pattern allows up to five digits on each side; the range check below then narrows the
    // values.
    static const QRegularExpression Pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch Match = Pattern.match(QString::fromLocal8Bit(qgetenv("VELORA_SYNTHETIC_CAMERA")));
    if (!Match.hasMatch())
        return false;
    // AWidth and AHeight are written even when the final check fails; callers only use them on
    // true. Example: "1280x720" passes, while "1281x720" fails because the width is odd.
    AWidth = Match.captured(1).toInt();
    AHeight = Match.captured(2).toInt();
    // YUYV pairs pixels, so the width is even.
    return AWidth >= 2 && AWidth % 2 == 0 && AHeight >= 1 && AWidth <= 7680 && AHeight <= 4320;
}

QString TSyntheticDevice::Name() const
{
    return QStringLiteral("Synthetic camera %1x%2").arg(FWidth).arg(FHeight);
}

std::vector<TCaptureFormat> TSyntheticDevice::Formats()
{
    // One format: YUYV at 16 bits, with an interval of 1/fps seconds (1/30 by default). With a
    // rate of 0 the interval is 1/0.
    return {{V4L2_PIX_FMT_YUYV, FWidth, FHeight, 16, 1, std::uint32_t(FFramesPerSecond)}};
}

void TSyntheticDevice::MakeFrame(int AWidth, int AHeight, std::uint64_t ANumber, int ABrightness,
                                 std::uint8_t* AFrame)
{
    // Eight colour bars (Y, U, V) sliding right; a white square running down the left half.
    static constexpr std::uint8_t Bars[8][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                                {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};
    // The bars move 4 pixels per frame. Example: width 640 at frame 200 gives 800 % 640 = 160.
    const int Shift = int(ANumber * 4 % std::uint64_t(AWidth));
    // Example: height 480 gives a 60-pixel square. The square moves 3 rows per frame: frame 200
    // gives 600 % 420 = 180.
    const int Side = std::max(2, AHeight / 8);
    const int SquareY = int(ANumber * 3 % std::uint64_t(std::max(1, AHeight - Side)));
    // Brightness 128 leaves luma unchanged. Other values shift it, clamped to the 16–235 studio
    // range; chroma is never shifted.
    const int Offset = ABrightness - 128;
    auto Luma = [Offset](int AValue) { return std::uint8_t(std::clamp(AValue + Offset, 16, 235)); };
    // Every row shows the same bars: the first is made, the others copied, then the square goes on top.
    const std::size_t RowBytes = std::size_t(AWidth) * 2;
    for (int X = 0; X < AWidth; X += 2) {
        // Maps the shifted column to one of eight equal-width bars. Example: width 640, Shift 160,
        // X 0 gives 480 * 8 / 640 = bar 6.
        const auto& Bar = Bars[((X + AWidth - Shift) % AWidth) * 8 / AWidth];
        std::uint8_t* Pair = AFrame + X * 2;
        // Each YUYV pair shares one U and one V, so both pixels of a pair get the same bar.
        Pair[0] = Pair[2] = Luma(Bar[0]);
        Pair[1] = Bar[1];
        Pair[3] = Bar[2];
    }
    for (int Y = 1; Y < AHeight; ++Y)
        std::memcpy(AFrame + std::size_t(Y) * RowBytes, AFrame, RowBytes);
    // This parses as (AWidth / 8) & ~1, which keeps the square's left edge on an even pixel so it
    // starts on a YUYV pair. Example: width 640 gives 80.
    const int Left = AWidth / 8 & ~1;
    const int Right = std::min(AWidth, Left + Side);
    for (int Y = SquareY; Y < std::min(AHeight, SquareY + Side); ++Y)
        for (int X = Left; X + 1 < Right; X += 2) {
            std::uint8_t* Pair = AFrame + std::size_t(Y) * RowBytes + X * 2;
            Pair[0] = Pair[2] = Luma(235);
            Pair[1] = Pair[3] = 128;
        }
}

TCaptureFrame TSyntheticDevice::PatternFrame(int AWidth, int AHeight, std::uint64_t ANumber, int ABrightness,
                                             std::vector<std::uint8_t>& AStore)
{
    // resize keeps the existing allocation when the size is unchanged, so steady streaming does
    // not reallocate.
    AStore.resize(std::size_t(AWidth) * std::size_t(AHeight) * 2);
    MakeFrame(AWidth, AHeight, ANumber, ABrightness, AStore.data());
    return PackedFrame(cpfYUYV, AStore.data(), AStore.size(), AWidth, AHeight, AWidth * 2);
}

// The stream always uses its only format, so AFormat is not read, and AOnLost is never called. Any
// running stream is stopped first.
bool TSyntheticDevice::Start(const TCaptureFormat& AFormat, TFrameSink ASink, std::function<void()>)
{
    Stop();
    FConnected = Formats().front();
    FDelivered = 0;
    FDropped = 0;
    // Counters and the stop flag are reset before the thread starts, so Run never sees values left
    // from the last stream.
    FStopping = false;
    FThread = std::thread([this, Sink = std::move(ASink)] { Run(Sink); });
    return true;
}

void TSyntheticDevice::Stop()
{
    // Does nothing when no stream was started, which makes repeated calls and the destructor's
    // call harmless.
    if (!FThread.joinable())
        return;
    FStopping = true;
    FThread.join();
}

void TSyntheticDevice::Run(TFrameSink ASink)
{
    using TClock = std::chrono::steady_clock;
    // Two frames in turn: the sink keeps the one before while the next is made.
    std::vector<std::uint8_t> Frames[2];
    // Example: at 30 fps the interval is 33333333 ns. A rate of 0 means no pacing at all.
    const auto Interval = FFramesPerSecond > 0 ? std::chrono::nanoseconds(1'000'000'000 / FFramesPerSecond)
                                               : std::chrono::nanoseconds(0);
    auto Due = TClock::now();
    std::uint64_t Number = 0;
    while (!FStopping) {
        // Buffer choice follows the delivered count. The one lent on the previous call is never
        // overwritten until the sink has had the next one.
        ASink(PatternFrame(FWidth, FHeight, Number, FBrightness, Frames[FDelivered % 2]));
        ++FDelivered;
        ++Number;
        if (Interval.count() == 0)
            continue;
        Due += Interval;
        // A sink slower than the frame rate misses the frames whose time has passed, as a camera would.
        const auto Now = TClock::now();
        if (Now > Due) {
            // Example: at 30 fps, being 70 ms late gives 2 missed frames. Due moves on 66.7 ms,
            // which is still behind now, so the next frame is made without sleeping. Number also
            // jumps, so the pattern moves as if those frames had been shown.
            const auto Missed = std::uint64_t((Now - Due) / Interval);
            FDropped += Missed;
            Number += Missed;
            Due += Interval * Missed;
        }
        // Short sleeps, so that a stop never waits long.
        while (!FStopping && TClock::now() < Due)
            std::this_thread::sleep_for(std::min<TClock::duration>(Due - TClock::now(), std::chrono::milliseconds(20)));
    }
}

bool TSyntheticDevice::GetBrightnessRange(int& AMin, int& AMax, int& AStep)
{
    AMin = 0;
    AMax = 255;
    AStep = 1;
    return true;
}

bool TSyntheticDevice::GetBrightness(int& AValue)
{
    AValue = FBrightness;
    return true;
}

bool TSyntheticDevice::SetBrightness(int AValue)
{
    // Out-of-range values are clamped to the 0–255 range that GetBrightnessRange reports, not
    // refused.
    FBrightness = std::clamp(AValue, 0, 255);
    return true;
}
