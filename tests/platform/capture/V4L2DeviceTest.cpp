/*
 * Exercises the V4L2 capture device and its scan against TFakeV4L2. Each test fills a node's
 * formats, injected errors and DQBUF script, builds a TV4L2Device from the node's path and card,
 * and checks several things: what the device reports, what reaches the frame sink on the capture
 * thread, the order of its calls, and that its open and map counts fall back to zero. Frames
 * arrive on another thread, so tests wait with WaitFor before stopping the device and reading
 * results.
 */
#include "CaptureDevices.h"
#include "FakeV4L2.h"
#include "QVBitmap.h"
#include "TestSupport.h"
#include "V4L2Device.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

// Google Test finds this overload by argument lookup to print a capture format in failure
// messages: fourcc text, size, bit count and interval as numerator/denominator.
void PrintTo(const TCaptureFormat& AFormat, std::ostream* AOut)
{
    *AOut << FourCCToText(AFormat.FourCC).toStdString() << ' ' << AFormat.Width << 'x' << AFormat.Height << ' '
          << AFormat.BitCount << "bit " << AFormat.IntervalNum << '/' << AFormat.IntervalDen;
}

namespace {

// Every size of the format shares the same interval list, so the device's list is sizes times
// intervals.
TFakeFormat Discrete(std::uint32_t AFourCC, std::vector<std::pair<std::uint32_t, std::uint32_t>> ASizes,
                     std::vector<v4l2_fract> AIntervals)
{
    TFakeFormat Format;
    Format.FourCC = AFourCC;
    Format.Sizes = std::move(ASizes);
    Format.Intervals = std::move(AIntervals);
    return Format;
}

// The default 4 x 2 YUYV frame is 16 bytes at one rate, 1/30.
TFakeNode YuyvNode(std::uint32_t AWidth = 4, std::uint32_t AHeight = 2)
{
    TFakeNode Node;
    Node.Formats = {Discrete(V4L2_PIX_FMT_YUYV, {{AWidth, AHeight}}, {{1, 30}})};
    return Node;
}

// Frames that reached the sink, as the capture thread saw them.
struct TSinkLog {
    std::atomic<int> Frames{0};
    std::atomic<int> Lost{0};
    std::atomic<int> Width{0};
    std::atomic<int> Height{0};
    // Stays -1 until a frame arrives. Then it holds the first byte of the first plane, which a
    // test can set through the event's payload.
    std::atomic<int> FirstByte{-1};

    TFrameSink Sink()
    {
        return [this](const TCaptureFrame& AFrame) {
            Width = AFrame.Width;
            Height = AFrame.Height;
            FirstByte = AFrame.Planes[0][0];
            ++Frames;
        };
    }
    std::function<void()> OnLost()
    {
        return [this] { ++Lost; };
    }
};

} // namespace

TEST(V4L2DeviceTest, ScanListsNodesThatCaptureAndStream)
{
    TFakeV4L2 Kernel;
    auto Node = [](const char* APath, const char* ACard, std::uint32_t ACaps, std::uint32_t ADeviceCaps = 0) {
        TFakeNode N;
        N.Path = QString::fromLatin1(APath);
        N.Card = QString::fromUtf8(ACard);
        N.Caps = ACaps;
        N.DeviceCaps = ADeviceCaps;
        return N;
    };
    constexpr std::uint32_t Capture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // Only video0 and video4 may be listed. Video1 carries metadata, video2 cannot stream, and
    // video5 fails to open with EBUSY. When V4L2_CAP_DEVICE_CAPS is set the node's own device caps
    // decide, which rejects video3 and admits video4. The non-ASCII card name checks that the name
    // comes through as UTF-8.
    Kernel.Nodes = {Node("/dev/video0", "USB 摄像头", Capture),
                    Node("/dev/video1", "metadata node", V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING),
                    Node("/dev/video2", "read-only", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE),
                    // The device captures, this node of it does not.
                    Node("/dev/video3", "output node", Capture | V4L2_CAP_DEVICE_CAPS, V4L2_CAP_VIDEO_OUTPUT),
                    Node("/dev/video4", "second node", V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_OUTPUT, Capture),
                    Node("/dev/video5", "busy", Capture)};
    Kernel.Nodes[5].OpenError = -EBUSY;

    const std::vector<TV4L2DeviceInfo> Devices = ScanV4L2Devices(Kernel);
    ASSERT_EQ(Devices.size(), 2u);
    EXPECT_EQ(Devices[0].Path, QStringLiteral("/dev/video0"));
    EXPECT_EQ(Devices[0].Name, QStringLiteral("USB 摄像头"));
    EXPECT_EQ(Devices[1].Path, QStringLiteral("/dev/video4"));
    // The scan closes every node it opened, including the ones it rejected.
    EXPECT_EQ(Kernel.OpenCount(), 0);
}

TEST(V4L2DeviceTest, FormatsAreFormatsTimesSizesTimesIntervals)
{
    struct TCase {
        const char* name;
        std::vector<TFakeFormat> Formats;
        std::map<std::string, int> Errors;
        std::vector<TCaptureFormat> Expected;
    };
    TFakeFormat Stepwise;
    Stepwise.FourCC = V4L2_PIX_FMT_YUYV;
    Stepwise.Stepwise = true;
    // Widths run from 320 to 1280 in steps of 16 and heights from 240 to 720 in steps of 8. The
    // device offers the common sizes that fit the range.
    Stepwise.Range = {320, 1280, 16, 240, 720, 8};
    TFakeFormat StepwiseRate = Discrete(V4L2_PIX_FMT_MJPEG, {{640, 480}}, {{1, 60}, {1, 5}});
    StepwiseRate.StepwiseIntervals = true;
    // MJPEG formats are expected with 24 bits and YUYV and RGB565 with 16. Where intervals cannot
    // be enumerated the interval is 0/0.
    const std::vector<TCase> Cases = {
        {"discrete sizes and rates, driver order",
         {Discrete(V4L2_PIX_FMT_MJPEG, {{1280, 720}, {640, 480}}, {{1, 30}, {1, 15}}),
          Discrete(V4L2_PIX_FMT_YUYV, {{640, 480}}, {{1, 30}})},
         {},
         {{V4L2_PIX_FMT_MJPEG, 1280, 720, 24, 1, 30}, {V4L2_PIX_FMT_MJPEG, 1280, 720, 24, 1, 15},
          {V4L2_PIX_FMT_MJPEG, 640, 480, 24, 1, 30}, {V4L2_PIX_FMT_MJPEG, 640, 480, 24, 1, 15},
          {V4L2_PIX_FMT_YUYV, 640, 480, 16, 1, 30}}},
        // 160 x 120 is too small, 1024 x 768 and 1280 x 960 too high.
        {"stepwise sizes through the common sizes",
         {Stepwise},
         {{"ENUM_FRAMEINTERVALS", -ENOTTY}},
         {{V4L2_PIX_FMT_YUYV, 320, 240, 16, 0, 0}, {V4L2_PIX_FMT_YUYV, 352, 288, 16, 0, 0},
          {V4L2_PIX_FMT_YUYV, 640, 360, 16, 0, 0},
          {V4L2_PIX_FMT_YUYV, 640, 480, 16, 0, 0}, {V4L2_PIX_FMT_YUYV, 800, 600, 16, 0, 0},
          {V4L2_PIX_FMT_YUYV, 1280, 720, 16, 0, 0}}},
        {"a rate range gives its fastest rate", {StepwiseRate}, {}, {{V4L2_PIX_FMT_MJPEG, 640, 480, 24, 1, 60}}},
        {"no formats", {}, {}, {}},
        {"enumeration refused", {Discrete(V4L2_PIX_FMT_YUYV, {{640, 480}}, {{1, 30}})}, {{"ENUM_FMT", -EIO}}, {}},
        {"pixel format without sizes",
         {Discrete(V4L2_PIX_FMT_H264, {}, {}), Discrete(V4L2_PIX_FMT_RGB565, {{160, 120}}, {{1, 10}})},
         {},
         {{V4L2_PIX_FMT_RGB565, 160, 120, 16, 1, 10}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TFakeV4L2 Kernel;
        Kernel.Nodes = {TFakeNode()};
        Kernel.Nodes[0].Formats = Case.Formats;
        Kernel.Nodes[0].Errors = Case.Errors;
        TV4L2Device Device(Kernel, {Kernel.Nodes[0].Path, Kernel.Nodes[0].Card});
        EXPECT_EQ(Device.Formats(), Case.Expected);
        // Reading formats opens the node and closes it again.
        EXPECT_EQ(Kernel.OpenCount(), 0);
    }
}

TEST(V4L2DeviceTest, FramesComeInTheFormatTheDriverConnected)
{
    TFakeV4L2 Kernel;
    Kernel.Nodes = {YuyvNode(8, 6)};
    Kernel.Nodes[0].ForceWidth = 6;
    Kernel.Nodes[0].ForceHeight = 4;
    // Asked for 8 x 6, the driver connects 6 x 4. The payload's 77 marks the frame's first byte.
    Kernel.Nodes[0].Script = {TFakeEvent{TFakeEvent::feFrame, ~0u, false, 0, {77}}};
    TV4L2Device Device(Kernel, {Kernel.Nodes[0].Path, Kernel.Nodes[0].Card});
    TSinkLog Log;

    ASSERT_TRUE(Device.Start({V4L2_PIX_FMT_YUYV, 8, 6, 16, 1, 30}, Log.Sink(), Log.OnLost()));
    ASSERT_TRUE(WaitFor([&] { return Log.Frames == 1; }));
    EXPECT_EQ(Device.ConnectedFormat().Width, 6);
    EXPECT_EQ(Device.ConnectedFormat().Height, 4);
    EXPECT_EQ(Log.Width, 6);
    EXPECT_EQ(Log.Height, 4);
    EXPECT_EQ(Log.FirstByte, 77);
    Device.Stop();

    // Four granted buffers each go through QUERYBUF, mmap and QBUF before STREAMON. Only this
    // prefix is compared, because the capture thread keeps adding DQBUF calls after it.
    const std::vector<std::string> Expected = {"open",     "S_FMT", "G_FMT", "S_PARM", "REQBUFS", "QUERYBUF",
                                               "mmap",     "QBUF",  "QUERYBUF", "mmap", "QBUF", "QUERYBUF",
                                               "mmap",     "QBUF",  "QUERYBUF", "mmap", "QBUF", "STREAMON"};
    const std::vector<std::string> Calls = Kernel.CallLog();
    ASSERT_GE(Calls.size(), Expected.size());
    EXPECT_EQ(std::vector<std::string>(Calls.begin(), Calls.begin() + long(Expected.size())), Expected);
    EXPECT_EQ(Kernel.OpenCount(), 0);
    EXPECT_EQ(Kernel.MapCount(), 0);
    EXPECT_EQ(Device.DeliveredFrames(), 1u);
}

TEST(V4L2DeviceTest, ARefusedStartLeavesNothingOpen)
{
    struct TCase {
        const char* name;
        std::map<std::string, int> Errors;
        std::uint32_t ForceFourCC;
        std::uint32_t GrantedBuffers;
    };
    // Each case breaks a different step of Start. A forced H264 format is refused after G_FMT, and
    // 0 granted buffers leaves REQBUFS with no buffers.
    const TCase Cases[] = {
        {"format refused", {{"S_FMT", -EINVAL}}, 0, 4},
        {"format unreadable", {{"G_FMT", -EIO}}, 0, 4},
        {"driver connects a format that cannot be shown", {}, V4L2_PIX_FMT_H264, 4},
        {"no buffers", {}, 0, 0},
        {"buffers refused", {{"REQBUFS", -EBUSY}}, 0, 4},
        {"buffer unqueued", {{"QBUF", -EINVAL}}, 0, 4},
        {"stream does not start", {{"STREAMON", -EIO}}, 0, 4},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TFakeV4L2 Kernel;
        Kernel.Nodes = {YuyvNode()};
        Kernel.Nodes[0].Errors = Case.Errors;
        Kernel.Nodes[0].ForceFourCC = Case.ForceFourCC;
        Kernel.Nodes[0].GrantedBuffers = Case.GrantedBuffers;
        TV4L2Device Device(Kernel, {Kernel.Nodes[0].Path, Kernel.Nodes[0].Card});
        TSinkLog Log;
        EXPECT_FALSE(Device.Start({V4L2_PIX_FMT_YUYV, 4, 2, 16, 1, 30}, Log.Sink(), Log.OnLost()));
        EXPECT_FALSE(Device.LastError().isEmpty());
        // Whatever step failed, every descriptor and mapping made before it must be given back.
        EXPECT_EQ(Kernel.OpenCount(), 0);
        EXPECT_EQ(Kernel.MapCount(), 0);
        // Stop after a refused Start must be harmless.
        Device.Stop();
    }
}

TEST(V4L2DeviceTest, StreamSkipsBadFramesAndSurvivesTransientErrors)
{
    // The size of one whole 4 x 2 YUYV frame. Whole - 1 makes the short frame.
    const std::uint32_t Whole = 4 * 2 * 2;
    TFakeV4L2 Kernel;
    Kernel.Nodes = {YuyvNode()};
    Kernel.Nodes[0].Script = {
        {TFakeEvent::feFrame, ~0u, false, 0, {}},  {TFakeEvent::feAgain, 0, false, 0, {}},
        {TFakeEvent::feIO, 0, false, 0, {}},       {TFakeEvent::feFrame, Whole - 1, false, 0, {}},
        {TFakeEvent::feFrame, 0, false, 0, {}},    {TFakeEvent::feFrame, ~0u, true, 0, {}},
        {TFakeEvent::feFrame, ~0u, false, 2, {}},  {TFakeEvent::feFrame, ~0u, false, 0, {}},
    };
    TV4L2Device Device(Kernel, {Kernel.Nodes[0].Path, Kernel.Nodes[0].Card});
    TSinkLog Log;
    ASSERT_TRUE(Device.Start({V4L2_PIX_FMT_YUYV, 4, 2, 16, 1, 30}, Log.Sink(), Log.OnLost()));
    // The frames delivered are the first, the one after the gap, and the last. The EAGAIN event
    // drops nothing.
    ASSERT_TRUE(WaitFor([&] { return Kernel.ScriptDone() && Log.Frames == 3; }));
    Device.Stop();
    EXPECT_EQ(Log.Frames, 3);
    // No transient error in the script ends the stream, so the lost callback never runs.
    EXPECT_EQ(Log.Lost, 0);
    // EIO, the short, the empty and the broken frame, and the two frames of the sequence gap.
    EXPECT_EQ(Device.DroppedFrames(), 6u);
}

TEST(V4L2DeviceTest, AnIOErrorRestartsTheStreamOnceAndABrokenDeviceEndsIt)
{
    struct TCase {
        const char* name;
        bool Sticks, Broken;
        int Frames, Lost, Dequeues, StreamOns;
    };
    const TCase Cases[] = {
        // Frame, EIO and its restart, two frames.
        {"error state until the restart", true, false, 3, 0, 4, 2},
        // A spinning loop would dequeue without end; this one stops after the restart failed too.
        {"broken for good", false, true, 0, 1, 2, 2},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TFakeV4L2 Kernel;
        Kernel.Nodes = {YuyvNode()};
        Kernel.Nodes[0].ErrorStateSticks = Case.Sticks;
        Kernel.Nodes[0].Broken = Case.Broken;
        // A broken node keeps an empty script, so ScriptDone holds from the start.
        if (!Case.Broken)
            Kernel.Nodes[0].Script = {{TFakeEvent::feFrame, ~0u, false, 0, {}}, {TFakeEvent::feIO, 0, false, 0, {}},
                                      {TFakeEvent::feFrame, ~0u, false, 0, {}}, {TFakeEvent::feFrame, ~0u, false, 0, {}}};
        TV4L2Device Device(Kernel, {Kernel.Nodes[0].Path, Kernel.Nodes[0].Card});
        TSinkLog Log;
        ASSERT_TRUE(Device.Start({V4L2_PIX_FMT_YUYV, 4, 2, 16, 1, 30}, Log.Sink(), Log.OnLost()));
        ASSERT_TRUE(WaitFor([&] { return Log.Frames == Case.Frames && Log.Lost == Case.Lost && Kernel.ScriptDone(); }));
        Device.Stop();
        EXPECT_EQ(Log.Frames, Case.Frames);
        EXPECT_EQ(Log.Lost, Case.Lost);
        EXPECT_EQ(Kernel.CallCount("DQBUF"), Case.Dequeues);
        EXPECT_EQ(Kernel.CallCount("STREAMON"), Case.StreamOns);
        EXPECT_EQ(Kernel.OpenCount(), 0);
        EXPECT_EQ(Kernel.MapCount(), 0);
    }
}

TEST(V4L2DeviceTest, ADeliveredFrameStaysIntactUntilTheNextOneArrives)
{
    // Two buffers, so that every buffer goes back to the driver between two frames in it.
    TFakeV4L2 Kernel;
    Kernel.Nodes = {YuyvNode()};
    // With two buffers, the frame before the current one sits in the other buffer. Requeuing it
    // early would fill it with Scribble before the check.
    Kernel.Nodes[0].GrantedBuffers = 2;
    // Each frame's first 16 bytes, the whole 4 x 2 frame, carry its own mark, 1 through 5.
    for (std::uint8_t Mark = 1; Mark <= 5; ++Mark)
        Kernel.Nodes[0].Script.push_back({TFakeEvent::feFrame, ~0u, false, 0, std::vector<std::uint8_t>(16, Mark)});
    TV4L2Device Device(Kernel, {Kernel.Nodes[0].Path, Kernel.Nodes[0].Card});
    // Checked at each frame: the frame before still holds its bytes.
    const std::uint8_t* Previous = nullptr;
    std::uint8_t PreviousMark = 0;
    std::atomic<int> Frames{0}, Intact{0};
    ASSERT_TRUE(Device.Start(
        {V4L2_PIX_FMT_YUYV, 4, 2, 16, 1, 30},
        [&](const TCaptureFrame& AFrame) {
            if (Previous)
                Intact += std::all_of(Previous, Previous + 16, [&](std::uint8_t B) { return B == PreviousMark; });
            Previous = AFrame.Planes[0];
            PreviousMark = AFrame.Planes[0][0];
            ++Frames;
        },
        {}));
    ASSERT_TRUE(WaitFor([&] { return Frames == 5; }));
    Device.Stop();
    EXPECT_EQ(Intact, 4);
    EXPECT_EQ(Device.DroppedFrames(), 0u);
}

TEST(V4L2DeviceTest, UnpluggedMidStreamReportsOnceAndStopsCleanly)
{
    TFakeV4L2 Kernel;
    Kernel.Nodes = {YuyvNode()};
    // The frame after the unplug is never delivered, because every later request fails with
    // ENODEV.
    Kernel.Nodes[0].Script = {{TFakeEvent::feFrame, ~0u, false, 0, {}}, {TFakeEvent::feUnplug, 0, false, 0, {}},
                              {TFakeEvent::feFrame, ~0u, false, 0, {}}};
    TV4L2Device Device(Kernel, {Kernel.Nodes[0].Path, Kernel.Nodes[0].Card});
    TSinkLog Log;
    ASSERT_TRUE(Device.Start({V4L2_PIX_FMT_YUYV, 4, 2, 16, 1, 30}, Log.Sink(), Log.OnLost()));
    // Unplugging must report lost exactly once. Stop then releases the descriptor and mappings
    // even though the fake refuses every further ioctl.
    ASSERT_TRUE(WaitFor([&] { return Log.Lost == 1; }));
    Device.Stop();
    EXPECT_EQ(Log.Frames, 1);
    EXPECT_EQ(Log.Lost, 1);
    EXPECT_EQ(Kernel.OpenCount(), 0);
    EXPECT_EQ(Kernel.MapCount(), 0);
}

TEST(V4L2DeviceTest, BrightnessGoesThroughTheControl)
{
    TFakeV4L2 Kernel;
    Kernel.Nodes = {YuyvNode()};
    TV4L2Device Device(Kernel, {Kernel.Nodes[0].Path, Kernel.Nodes[0].Card});
    int Min = 0, Max = 0, Step = 0, Value = 0;
    ASSERT_TRUE(Device.GetBrightnessRange(Min, Max, Step));
    // Matches the fake control's table: -64 to 64 in steps of 2.
    EXPECT_EQ(std::tuple(Min, Max, Step), std::tuple(-64, 64, 2));
    ASSERT_TRUE(Device.GetBrightness(Value));
    EXPECT_EQ(Value, 10);
    ASSERT_TRUE(Device.SetBrightness(-20));
    EXPECT_EQ(Kernel.Nodes[0].BrightnessValue, -20);
    // Each brightness call opens and closes the node on its own, since the device was never
    // started.
    EXPECT_EQ(Kernel.OpenCount(), 0);

    Kernel.Nodes[0].BrightnessDisabled = true;
    // A disabled control has no usable range, although its value can still be read.
    EXPECT_FALSE(Device.GetBrightnessRange(Min, Max, Step));
    Kernel.Nodes[0].HasBrightness = false;
    EXPECT_FALSE(Device.GetBrightness(Value));
    EXPECT_FALSE(Device.SetBrightness(0));
}

TEST(V4L2DeviceTest, MjpegFramesArriveDecoded)
{
    TestApplication("offscreen");
    // A 32 x 16 picture, red on the left half and blue on the right, as a camera's JPEG.
    QImage Picture(32, 16, QImage::Format_RGB32);
    Picture.fill(QColor(255, 0, 0));
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 16; X < 32; ++X)
            Picture.setPixel(X, Y, qRgb(0, 0, 255));
    TQVBitmap Bitmap;
    Bitmap.Assign(Picture);
    QByteArray Jpeg;
    ASSERT_TRUE(Bitmap.AssignToJPEG(Jpeg));

    TFakeV4L2 Kernel;
    Kernel.Nodes = {TFakeNode()};
    Kernel.Nodes[0].Formats = {Discrete(V4L2_PIX_FMT_MJPEG, {{32, 16}}, {{1, 30}})};
    // The first frame is 40 bytes of 0x55, which is no JPEG and is dropped. The second carries the
    // encoded picture, with bytesused set to its exact length.
    Kernel.Nodes[0].Script = {
        {TFakeEvent::feFrame, 40, false, 0, std::vector<std::uint8_t>(40, 0x55)},
        {TFakeEvent::feFrame, std::uint32_t(Jpeg.size()), false, 0, std::vector<std::uint8_t>(Jpeg.begin(), Jpeg.end())}};
    TV4L2Device Device(Kernel, {Kernel.Nodes[0].Path, Kernel.Nodes[0].Card});
    std::atomic<int> Frames{0};
    std::array<int, 4> Left{}, Right{};
    ASSERT_TRUE(Device.Start(
        {V4L2_PIX_FMT_MJPEG, 32, 16, 24, 1, 30},
        [&](const TCaptureFrame& AFrame) {
            // Luma and chroma of a pixel well inside each half.
            auto Sample = [&](int X, std::array<int, 4>& AOut) {
                // For 4:4:4 the chroma column equals the luma column; otherwise it is halved. Only
                // 4:2:0 halves the row as well, giving row 4 instead of 8.
                const int ChromaX = AFrame.PixelFormat == cpfYUV444P ? X : X / 2;
                const int ChromaY = AFrame.PixelFormat == cpfYUV420P ? 4 : 8;
                AOut = {AFrame.Planes[0][8 * AFrame.Strides[0] + X], AFrame.Planes[1][ChromaY * AFrame.Strides[1] + ChromaX],
                        AFrame.Planes[2][ChromaY * AFrame.Strides[2] + ChromaX], AFrame.FullRange};
            };
            // Columns 6 and 26 sit 10 and 6 pixels inside their halves, away from the edge that
            // JPEG blurs.
            Sample(6, Left);
            Sample(26, Right);
            ++Frames;
        },
        {}));
    ASSERT_TRUE(WaitFor([&] { return Kernel.ScriptDone() && Frames == 1; }));
    Device.Stop();
    EXPECT_EQ(Device.DroppedFrames(), 1u);
    // Full-range BT.601: red is Y 76, Cb 85, Cr 255; blue is Y 29, Cb 255, Cr 107.
    EXPECT_NEAR(Left[0], 76, 6);
    EXPECT_NEAR(Left[1], 85, 8);
    EXPECT_NEAR(Left[2], 255, 8);
    EXPECT_NEAR(Right[0], 29, 6);
    EXPECT_NEAR(Right[1], 255, 8);
    EXPECT_NEAR(Right[2], 107, 8);
    EXPECT_EQ(Left[3], 1);
}

TEST(V4L2DeviceTest, SyntheticCameraIsListedOnlyWhenAsked)
{
    TFakeV4L2 Kernel;
    qunsetenv("VELORA_SYNTHETIC_CAMERA");
    // The fake kernel has no nodes, so any listed device can only be the synthetic one.
    EXPECT_TRUE(ListCaptureDevices(Kernel).empty());
    // None of these values may produce a device.
    for (const char* Bad : {"", "1280", "1281x720", "0x0", "1280x720x3", "99999x720"}) {
        qputenv("VELORA_SYNTHETIC_CAMERA", Bad);
        EXPECT_TRUE(ListCaptureDevices(Kernel).empty()) << Bad;
    }
    qputenv("VELORA_SYNTHETIC_CAMERA", "320x240");
    const auto Devices = ListCaptureDevices(Kernel);
    ASSERT_EQ(Devices.size(), 1u);
    const std::vector<TCaptureFormat> Formats = Devices[0]->Formats();
    ASSERT_EQ(Formats.size(), 1u);
    // One synthetic device offers one format: YUYV at the requested size, 16 bits, 1/30.
    EXPECT_EQ(Formats[0], (TCaptureFormat{V4L2_PIX_FMT_YUYV, 320, 240, 16, 1, 30}));
    // Unset so that later tests in the same process list no synthetic camera.
    qunsetenv("VELORA_SYNTHETIC_CAMERA");
}
