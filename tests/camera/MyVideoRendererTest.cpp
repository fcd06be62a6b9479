/*
 * Drives TMyVideoRenderer through its public calls and checks both what its window paints and what
 * Snapshot returns. The cases cover turns and mirrors, fitting with black margins, zoom and pan,
 * pen tools that freeze the picture, broken or reused frame buffers, frames from another thread,
 * and the window-control members with their result codes. Most tests build a TRendererFixture,
 * feed frames through DoRenderSample, then grab the window or take a snapshot. Frames made with
 * FrameOf lend a QImage's memory, so each picture stays alive while the renderer may read it.
 * Expected pictures come from QImage transforms and are compared pixel by pixel.
 */
#include "MyVideoRenderer.h"
#include "FrameTestSupport.h"
#include "SyntheticDevice.h"
#include "TestSupport.h"

#include <QImage>
#include <QMouseEvent>
#include <QTransform>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Keeping the result in a namespace-scope constant registers the environment during static
// initialisation, so gtest sets it up before the first test.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// A 3 x 2 picture of six colours, so that every turn and mirror gives a different picture.
QImage Asymmetric()
{
    // 3 x 2, so a quarter turn gives a 2 x 3 picture, and no two pixels share a colour.
    QImage Picture(3, 2, QImage::Format_RGB32);
    const QRgb Colours[6] = {qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(0, 0, 255),
                             qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};
    for (int I = 0; I < 6; ++I)
        Picture.setPixel(I % 3, I / 3, Colours[I]);
    return Picture;
}

// A renderer whose window has the given client size, connected and running, at zoom 1.
struct TRendererFixture {
    TMyVideoRenderer Renderer;

    explicit TRendererFixture(QSize AClient)
    {
        // Setting a media type is what makes the renderer connected, which the window controls
        // require; only then are the window sized and the resize passed on.
        Renderer.SetMediaType({0, AClient.width(), AClient.height(), 32, 1, 30});
        Renderer.VideoWindow()->resize(AClient);
        Renderer.VideoResize();
        Renderer.SetZoomRate(1.0f);
    }

    // grab() renders the widget into a pixmap, so the test sees what a paint would show; RGB32 so
    // pixels compare directly with qRgb values.
    QImage Shown() { return Renderer.VideoWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    TVideoFrameComposer& Composer() { return Renderer.GetComposer(); }
};

QImage Converted(const QImage& AImage)
{
    return AImage.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(MyVideoRendererTest, EveryTurnAndMirrorShowsAndSnapsTheTurnedPicture)
{
    const QImage Picture = Asymmetric();
    for (int Angle = 0; Angle < 4; ++Angle)
        for (int Flips = 0; Flips < 4; ++Flips) {
            // Bit 0 of Flips mirrors left-right and bit 1 top-bottom, so the four values cover
            // every pair.
            const bool FlipHorz = Flips & 1, FlipVert = Flips & 2;
            SCOPED_TRACE(testing::Message() << "angle " << Angle << " flip x " << FlipHorz << " flip y " << FlipVert);
            // Turned clockwise, then mirrored left-right, then top-bottom.
            const QImage Expected =
                Picture.transformed(QTransform().rotate(90 * Angle)).mirrored(FlipHorz, FlipVert);
            // The window takes the turned picture's size, 2 x 3 for odd angles, so the picture
            // fills it with neither margins nor scaling.
            TRendererFixture Fixture(Expected.size());
            // Angle counts quarter turns, matched above by QTransform's steps of 90 degrees.
            Fixture.Renderer.SetRotateAngle(quint8(Angle));
            Fixture.Renderer.SetFlipHorz(FlipHorz);
            Fixture.Renderer.SetFlipVert(FlipVert);
            Fixture.Renderer.DoRenderSample(FrameOf(Picture));
            EXPECT_EQ(Fixture.Shown(), Expected);
            TQVBitmap Snapshot;
            // The snapshot must carry the same turn and mirror as the window.
            ASSERT_TRUE(Fixture.Renderer.Snapshot(Snapshot));
            QImage Snapped;
            Snapshot.AssignTo(Snapped);
            EXPECT_EQ(Converted(Snapped), Expected);
        }
}

TEST(MyVideoRendererTest, SmallFramesFillTheWindowCentredWithBlackMargins)
{
    QImage Picture(64, 48, QImage::Format_RGB32);
    Picture.fill(qRgb(200, 100, 50));
    TRendererFixture Fixture({192, 100});
    Fixture.Renderer.DoRenderSample(FrameOf(Picture));
    // 64 x 48 fitted into 192 x 100: 133 x 100 at X 29 (the proportions of 640 x 480 in 1920 x 1000).
    const QImage Shown = Fixture.Shown();
    // Columns 28 and 162 lie just outside the picture's columns 29..161, and rows 0 and 99 show it
    // spans the full height.
    EXPECT_EQ(Shown.pixel(28, 50), qRgb(0, 0, 0));
    EXPECT_EQ(Shown.pixel(29, 50), qRgb(200, 100, 50));
    EXPECT_EQ(Shown.pixel(161, 50), qRgb(200, 100, 50));
    EXPECT_EQ(Shown.pixel(162, 50), qRgb(0, 0, 0));
    EXPECT_EQ(Shown.pixel(29, 0), qRgb(200, 100, 50));
    EXPECT_EQ(Shown.pixel(29, 99), qRgb(200, 100, 50));
}

TEST(MyVideoRendererTest, ZoomedSnapshotHasTheSourceRectangleAtCameraResolution)
{
    QImage Picture(8, 4, QImage::Format_RGB32);
    for (int X = 0; X < 8; ++X)
        for (int Y = 0; Y < 4; ++Y)
            Picture.setPixel(X, Y, qRgb(X * 30, Y * 60, 7));
    TRendererFixture Fixture({80, 40});
    TQVBitmap Snapshot;
    EXPECT_FALSE(Fixture.Renderer.Snapshot(Snapshot)) << "before the first frame";
    Fixture.Renderer.SetZoomRate(2.0f);
    // A pan far past the frame's edge, which the renderer has to clamp.
    Fixture.Composer().SetPan({-100, 0});
    Fixture.Renderer.DoRenderSample(FrameOf(Picture));
    // Panned as far right as the frame goes: the right half, the middle rows; the pan that leads there, in
    // window pixels, is two frame pixels shown 20 times.
    EXPECT_EQ(Fixture.Composer().GetSourceRect(), (TGPRect{4, 1, 4, 2}));
    // At zoom 1 the 8 x 4 frame shows 10 times; at zoom 2 it shows 20 times and a centred 4 x 2
    // window starts at column 2, so reaching column 4 takes 2 frame pixels, 40 window pixels, and
    // -100 is clamped to -40; rows 1..2 are already centred, so Y stays 0.
    EXPECT_EQ(Fixture.Composer().GetPan(), QPoint(-40, 0));
    ASSERT_TRUE(Fixture.Renderer.Snapshot(Snapshot));
    QImage Snapped;
    Snapshot.AssignTo(Snapped);
    EXPECT_EQ(Converted(Snapped), Picture.copy(4, 1, 4, 2));
    // The live picture shows the same part, enlarged 20 times.
    EXPECT_EQ(Fixture.Shown().pixel(5, 5), Picture.pixel(4, 1));
    EXPECT_EQ(Fixture.Shown().pixel(75, 25), Picture.pixel(7, 2));
}

TEST(MyVideoRendererTest, ZoomedSnapshotsAreTheShownPartOfTheWholeFrame)
{
    // Odd sides, so that a crop's rows and columns land on both halves of a YUYV pixel pair.
    constexpr int Width = 10, Height = 7;
    QImage Picture(Width, Height, QImage::Format_RGB32);
    for (int X = 0; X < Width; ++X)
        for (int Y = 0; Y < Height; ++Y)
            Picture.setPixel(X, Y, qRgb(X * 25, Y * 36, (X * Y * 9) & 0xFF));
    std::vector<std::uint8_t> Yuyv;
    const TCaptureFrame YuyvFrame = TSyntheticDevice::PatternFrame(Width, Height, 3, 128, Yuyv);
    const struct {
        const char* name;
        TCaptureFrame Frame;
    } Frames[] = {{"rgb32", FrameOf(Picture)}, {"yuyv", YuyvFrame}};
    // Pans far past three different corners, so the crop is clamped against different edges.
    const QPoint Pans[] = {{-100, -100}, {100, 100}, {-100, 100}};
    for (const auto& Frame : Frames)
        for (int Type = 0; Type < 8; ++Type)
            for (const QPoint Pan : Pans) {
                SCOPED_TRACE(testing::Message() << Frame.name << " turn " << (Type & 3) << " mirrored " << (Type >= 4)
                                                << " pan " << Pan.x() << "," << Pan.y());
                // A fresh fixture per case, so no zoom or pan from an earlier case reaches the
                // whole snapshot.
                TRendererFixture Fixture({40, 40});
                Fixture.Renderer.SetRotateAngle(quint8(Type & 3));
                Fixture.Renderer.SetFlipHorz(Type >= 4);
                Fixture.Renderer.DoRenderSample(Frame.Frame);
                TQVBitmap Snapshot;
                ASSERT_TRUE(Fixture.Renderer.Snapshot(Snapshot));
                QImage Whole;
                Snapshot.AssignTo(Whole);
                // The whole snapshot was taken at zoom 1, so it holds the complete turned frame to
                // crop from.
                Fixture.Renderer.SetZoomRate(3.0f);
                Fixture.Composer().SetPan(Pan);
                Fixture.Renderer.DoRenderSample(Frame.Frame);
                // The crop is cut from the turned and mirrored whole snapshot, so the test
                // requires this rectangle in the shown picture's coordinates, not the camera's.
                const TGPRect Shown = Fixture.Composer().GetSourceRect();
                ASSERT_TRUE(Fixture.Renderer.Snapshot(Snapshot));
                QImage Zoomed;
                Snapshot.AssignTo(Zoomed);
                EXPECT_EQ(Converted(Zoomed), Converted(Whole).copy(Shown.X, Shown.Y, Shown.Width, Shown.Height));
            }
}

TEST(MyVideoRendererTest, PenToolsFreezeThePictureAndSnapTheWindow)
{
    QImage Red(4, 2, QImage::Format_RGB32), Blue(4, 2, QImage::Format_RGB32);
    Red.fill(qRgb(255, 0, 0));
    Blue.fill(qRgb(0, 0, 255));
    TRendererFixture Fixture({8, 8});
    Fixture.Renderer.DoRenderSample(FrameOf(Red));
    // Under tool 3 the picture freezes: the blue frame is counted as skipped and the window keeps
    // red.
    Fixture.Renderer.SetTool(3);
    Fixture.Renderer.DoRenderSample(FrameOf(Blue));
    EXPECT_EQ(Fixture.Composer().SkippedFrames(), 1u);
    EXPECT_EQ(Fixture.Shown().pixel(4, 4), qRgb(255, 0, 0));
    TQVBitmap Snapshot;
    ASSERT_TRUE(Fixture.Renderer.Snapshot(Snapshot));
    EXPECT_EQ(QSize(Snapshot.GetWidth(), Snapshot.GetHeight()), QSize(8, 8)) << "the window with its margins";

    // Resized while marking: the frozen picture is stretched; the next live frame gets a new back buffer.
    Fixture.Renderer.VideoWindow()->resize(16, 16);
    Fixture.Renderer.VideoResize();
    // A 4 x 2 picture in 16 x 16 covers rows 4..11, so row 8 is red and row 2 lies in the black
    // margin.
    EXPECT_EQ(Fixture.Shown().pixel(12, 8), qRgb(255, 0, 0));
    EXPECT_EQ(Fixture.Shown().pixel(12, 2), qRgb(0, 0, 0));
    Fixture.Renderer.SetTool(0);
    // Back to tool 0 the blue frame is rendered again, into a buffer of the new size.
    Fixture.Renderer.DoRenderSample(FrameOf(Blue));
    // 4 x 2 in 16 x 16: 16 x 8 from row 4.
    const QImage Shown = Fixture.Shown();
    // Rows 4 and 11 are the picture's first and last; rows 3 and 12 are margin.
    EXPECT_EQ(Shown.pixel(8, 4), qRgb(0, 0, 255));
    EXPECT_EQ(Shown.pixel(8, 11), qRgb(0, 0, 255));
    EXPECT_EQ(Shown.pixel(8, 3), qRgb(0, 0, 0));
    EXPECT_EQ(Shown.pixel(8, 12), qRgb(0, 0, 0));
}

TEST(MyVideoRendererTest, LiveSnapshotsReadOnlyTheFrameTheDeviceStillLends)
{
    // A device lends each frame until the next call; then it may write into that memory again.
    QImage Lent(4, 2, QImage::Format_RGB32), Blue(4, 2, QImage::Format_RGB32);
    Lent.fill(qRgb(255, 0, 0));
    Blue.fill(qRgb(0, 0, 255));
    struct TCase {
        const char* name;
        std::function<void(TMyVideoRenderer&)> Next;
        bool Snapped;
    };
    // Each case is something that happens after the first frame; Snapped says whether a snapshot
    // must still succeed.
    const TCase Cases[] = {
        {"a frame dropped while marking", [&](TMyVideoRenderer& R) { R.SetTool(3); R.DoRenderSample(FrameOf(Blue)); R.SetTool(0); }, false},
        {"an incomplete frame", [&](TMyVideoRenderer& R) { TCaptureFrame F = FrameOf(Blue); F.Size = 3; R.DoRenderSample(F); }, false},
        {"the stream stopped", [&](TMyVideoRenderer& R) { R.Inactive(); }, false},
        {"the next frame", [&](TMyVideoRenderer& R) { R.DoRenderSample(FrameOf(Blue)); }, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // Reset to red, since the previous case left the memory green.
        Lent.fill(qRgb(255, 0, 0));
        TRendererFixture Fixture({4, 2});
        Fixture.Renderer.DoRenderSample(FrameOf(Lent));
        Case.Next(Fixture.Renderer);
        // Writing green into the first frame's memory plays the device reusing its buffer; a
        // snapshot that read this memory would come out green.
        Lent.fill(qRgb(0, 255, 0));
        TQVBitmap Snapshot;
        // After a dropped frame, a broken frame or Inactive the renderer must refuse the snapshot;
        // after a fresh frame it must snap that frame.
        ASSERT_EQ(Fixture.Renderer.Snapshot(Snapshot), Case.Snapped);
        if (!Case.Snapped)
            continue;
        QImage Snapped;
        Snapshot.AssignTo(Snapped);
        // Blue is the second frame; red or green would mean the first frame's memory was read.
        EXPECT_EQ(Converted(Snapped).pixel(1, 1), qRgb(0, 0, 255));
    }
}

TEST(MyVideoRendererTest, IncompleteFramesAreSkipped)
{
    QImage Red(4, 2, QImage::Format_RGB32), Blue(4, 2, QImage::Format_RGB32);
    Red.fill(qRgb(255, 0, 0));
    Blue.fill(qRgb(0, 0, 255));
    TRendererFixture Fixture({4, 2});
    Fixture.Renderer.DoRenderSample(FrameOf(Red));
    struct TCase {
        const char* name;
        std::size_t Size;
        int Stride;
        bool NoData;
    };
    // A 4 x 2 RGB32 frame needs rows of 16 bytes and 32 bytes in all; each case breaks one of
    // these or removes the buffer.
    const TCase Cases[] = {{"one byte short", 31, 16, false},
                           {"empty", 0, 16, false},
                           {"rows narrower than the picture", 32, 12, false},
                           {"no buffer", 32, 16, true}};
    for (const TCase& Case : Cases) {
        TCaptureFrame Frame = FrameOf(Blue);
        Frame.Size = Case.Size;
        Frame.Strides[0] = Case.Stride;
        if (Case.NoData)
            Frame.Planes[0] = nullptr;
        Fixture.Renderer.DoRenderSample(Frame);
        EXPECT_EQ(Fixture.Shown().pixel(1, 1), qRgb(255, 0, 0)) << Case.name;
    }
    // Only the first red frame counts as rendered; none of the four broken frames does.
    EXPECT_EQ(Fixture.Composer().RenderedFrames(), 1u);
}

TEST(MyVideoRendererTest, FramesFromTheCaptureThreadReachTheWindow)
{
    QImage Green(4, 2, QImage::Format_RGB32);
    Green.fill(qRgb(0, 255, 0));
    TRendererFixture Fixture({40, 20});
    // Active shows the window, which must be visible for paint events to reach it.
    Fixture.Renderer.Active();
    ASSERT_TRUE(Fixture.Renderer.VideoWindow()->isVisible());
    int Paints = 0;
    // Counts paint events that reach the window and lets every event through.
    struct TPaintCounter : QObject {
        int* Count;
        bool eventFilter(QObject*, QEvent* AEvent) override
        {
            *Count += AEvent->type() == QEvent::Paint;
            return false;
        }
    } Counter;
    Counter.Count = &Paints;
    Fixture.Renderer.VideoWindow()->installEventFilter(&Counter);
    // DoRenderSample runs on a thread other than the GUI thread; Green is only read while the
    // thread runs.
    std::thread Capture([&] {
        for (int I = 0; I < 20; ++I)
            Fixture.Renderer.DoRenderSample(FrameOf(Green));
    });
    // Joined first, so all 20 frames have been delivered before the paints are awaited.
    Capture.join();
    // A paint arrives only through the window's event processing, so the test waits for one
    // instead of checking at once.
    EXPECT_TRUE(WaitFor([&] { return Paints > 0; }));
    EXPECT_EQ(Fixture.Shown().pixel(20, 10), qRgb(0, 255, 0));
    // Every frame from the other thread counts as rendered.
    EXPECT_EQ(Fixture.Composer().RenderedFrames(), 20u);
}

TEST(MyVideoRendererTest, WindowControlsNeedAConnection)
{
    TMyVideoRenderer Renderer;
    long Value = 0;
    QWidget Panel;
    EXPECT_EQ(Renderer.put_Owner(&Panel), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(Renderer.VideoWindow()->parentWidget(), nullptr);
    EXPECT_EQ(Renderer.get_VideoWidth(Value), VFW_E_NOT_CONNECTED);
    // GetMiscFlags answers 1 even while unconnected.
    EXPECT_EQ(Renderer.GetMiscFlags(), 1);

    ASSERT_EQ(Renderer.SetMediaType({0, 320, 240, 16, 400000, 10000000}), S_OK);
    // Connecting sizes the window to the media type's 320 x 240.
    EXPECT_EQ(Renderer.VideoWindow()->size(), QSize(320, 240));
    double Seconds = 0;
    EXPECT_EQ(Renderer.get_AvgTimePerFrame(Seconds), S_OK);
    EXPECT_DOUBLE_EQ(Seconds, 0.04);
    // Connected, yet GetMinIdealImageSize still reports a wrong state.
    EXPECT_EQ(Renderer.GetMinIdealImageSize(Value, Value), VFW_E_WRONG_STATE);
    EXPECT_EQ(Renderer.put_Owner(&Panel), S_OK);
    EXPECT_EQ(Renderer.VideoWindow()->parentWidget(), &Panel);
    EXPECT_EQ(Renderer.SetWindowPosition(5, 6, 70, 80), S_OK);
    long L = 0, T = 0, W = 0, H = 0;
    EXPECT_EQ(Renderer.GetWindowPosition(L, T, W, H), S_OK);
    EXPECT_EQ(std::tuple(L, T, W, H), std::tuple(5L, 6L, 70L, 80L));
    // Panel is declared after Renderer and so destroyed first; detaching keeps Panel from deleting
    // the renderer's window as one of its Qt children.
    Renderer.put_Owner(nullptr);
}

// A connected renderer whose window records the notices it is sent; the panel is an owner on request.
struct TWindowControlRig : QObject {
    TMyVideoRenderer Renderer;
    QWidget Panel;
    // Message, WParam and LParam of each owner notice, in order of arrival.
    std::vector<std::tuple<unsigned, std::intptr_t, std::intptr_t>> Notices;

    explicit TWindowControlRig(bool AConnect)
    {
        if (AConnect) {
            EXPECT_EQ(Renderer.SetMediaType({0, 320, 240, 16, 400000, 10000000}), S_OK);
        }
        // The rig watches the window's events for owner notices; the filter is removed again in
        // the destructor.
        Renderer.VideoWindow()->installEventFilter(this);
    }
    ~TWindowControlRig() override
    {
        Renderer.VideoWindow()->removeEventFilter(this);
        // The destructor body runs before the members are destroyed, so the window leaves Panel
        // before Panel, declared after Renderer, goes with its Qt children.
        Renderer.VideoWindow()->setParent(nullptr);
    }
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        // Only owner notices are recorded; the filter returns false, so every event still reaches
        // the window.
        if (AEvent->type() == TOwnerMessageEvent::EventType()) {
            const auto* Notice = static_cast<TOwnerMessageEvent*>(AEvent);
            Notices.emplace_back(Notice->Message, Notice->WParam, Notice->LParam);
        }
        return false;
    }
    QWidget& Window() { return *Renderer.VideoWindow(); }
    bool Frameless() { return Window().windowFlags().testFlag(Qt::FramelessWindowHint); }
    long Style()
    {
        long Value = 0;
        EXPECT_EQ(Renderer.get_WindowStyle(Value), S_OK);
        return Value;
    }
    long StyleEx()
    {
        long Value = 0;
        EXPECT_EQ(Renderer.get_WindowStyleEx(Value), S_OK);
        return Value;
    }
    long State()
    {
        // Starts at -1, so a call that leaves the value untouched fails the comparison.
        long Value = -1;
        EXPECT_EQ(Renderer.get_WindowState(Value), S_OK);
        return Value;
    }
};

TEST(MyVideoRendererTest, WindowControlMembersGiveTheirResultsAndEffects)
{
    using TNotices = std::vector<std::tuple<unsigned, std::intptr_t, std::intptr_t>>;
    struct TCase {
        const char* Name;
        bool Connect;
        // Call returns the result to compare with Result; Check, when set, inspects the rig
        // afterwards.
        std::function<THResult(TWindowControlRig&)> Call;
        THResult Result;
        std::function<void(TWindowControlRig&)> Check;
    };
    long Out = 0;
    // Each case gets a fresh rig, connected or not as Connect says, so no window state carries
    // over; Out is shared by the cases that read a value.
    const TCase Cases[] = {
        {"a style before the connection", false, [&](auto& R) { return R.Renderer.put_WindowStyle(0); },
         VFW_E_NOT_CONNECTED, [](auto& R) { EXPECT_FALSE(R.Frameless()); }},
        {"a not offered member before the connection", false,
         [&](auto& R) { return R.Renderer.get_BorderColor(Out); }, VFW_E_NOT_CONNECTED, nullptr},
        {"a new window has a framed style", true, [](auto&) { return S_OK; }, S_OK,
         [](auto& R) {
             // A freshly connected window reports the full overlapped style and no extended style.
             EXPECT_EQ(R.Style(), WS_OVERLAPPEDWINDOW);
             EXPECT_EQ(R.StyleEx(), 0);
             EXPECT_FALSE(R.Frameless());
         }},
        {"maximize is refused", true,
         [](auto& R) { return R.Renderer.put_WindowStyle(WS_CHILD | WS_MAXIMIZE); }, E_INVALIDARG,
         [](auto& R) { EXPECT_EQ(R.Style(), WS_OVERLAPPEDWINDOW); }},
        {"a scroll bar is refused", true, [](auto& R) { return R.Renderer.put_WindowStyle(WS_HSCROLL); },
         E_INVALIDARG, [](auto& R) { EXPECT_FALSE(R.Frameless()); }},
        {"no caption: frameless, hidden and in place", true,
         [](auto& R) {
             // Geometry set before the style change, so the check can show the window kept its
             // place.
             R.Window().setGeometry(30, 40, 50, 60);
             // WS_VISIBLE without a caption: the window turns frameless yet stays hidden, and
             // Style then reports 0.
             return R.Renderer.put_WindowStyle(WS_VISIBLE);
         },
         S_OK,
         [](auto& R) {
             EXPECT_TRUE(R.Frameless());
             EXPECT_TRUE(R.Window().isHidden());
             EXPECT_EQ(R.Window().geometry(), QRect(30, 40, 50, 60));
             EXPECT_EQ(R.Style(), 0);
         }},
        {"a shown window stays shown", true,
         [](auto& R) {
             R.Window().show();
             return R.Renderer.put_WindowStyle(WS_THICKFRAME);
         },
         S_OK,
         [](auto& R) {
             EXPECT_FALSE(R.Frameless());
             // The window was shown beforehand, so the reported style adds WS_VISIBLE to the thick
             // frame.
             EXPECT_EQ(R.Style(), WS_THICKFRAME | WS_VISIBLE);
         }},
        {"the camera's step makes a borderless child", true,
         [](auto& R) {
             EXPECT_EQ(R.Renderer.put_Owner(&R.Panel), S_OK);
             // The mask keeps at most the WS_CHILD bit of the current style, so the call sets
             // WS_CHILD or nothing; the check expects WS_CHILD once the owner is set.
             return R.Renderer.put_WindowStyle(R.Style() & ~(WS_CAPTION | WS_DLGFRAME) & WS_CHILD);
         },
         S_OK,
         [](auto& R) {
             EXPECT_EQ(R.Style(), WS_CHILD);
             EXPECT_FALSE(R.Window().isWindow());
             // Taking the owner away makes the window top-level again, frameless, with style 0.
             EXPECT_EQ(R.Renderer.put_Owner(nullptr), S_OK);
             EXPECT_TRUE(R.Window().isWindow());
             EXPECT_TRUE(R.Frameless());
             EXPECT_EQ(R.Style(), 0);
         }},
        {"topmost alone changes nothing", true,
         [](auto& R) {
             // A tool-window extended style goes in first; WS_EX_TOPMOST alone then leaves it
             // unchanged, so topmost is not stored.
             EXPECT_EQ(R.Renderer.put_WindowStyleEx(WS_EX_TOOLWINDOW), S_OK);
             return R.Renderer.put_WindowStyleEx(WS_EX_TOPMOST);
         },
         S_OK, [](auto& R) { EXPECT_EQ(R.StyleEx(), WS_EX_TOOLWINDOW); }},
        {"topmost is dropped from the rest", true,
         [](auto& R) { return R.Renderer.put_WindowStyleEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW); }, S_OK,
         [](auto& R) {
             EXPECT_EQ(R.StyleEx(), WS_EX_TOOLWINDOW);
             // WS_EX_TOOLWINDOW becomes the Qt::Tool window type.
             EXPECT_EQ(R.Window().windowType(), Qt::Tool);
         }},
        {"hidden", true, [](auto& R) { return R.Renderer.put_WindowState(SW_HIDE); }, S_OK,
         [](auto& R) { EXPECT_EQ(R.State(), SW_HIDE); }},
        {"shown", true, [](auto& R) { return R.Renderer.put_WindowState(SW_SHOWNA); }, S_OK,
         [](auto& R) { EXPECT_EQ(R.State(), SW_SHOW); }},
        {"maximized", true, [](auto& R) { return R.Renderer.put_WindowState(SW_SHOWMAXIMIZED); }, S_OK,
         [](auto& R) {
             EXPECT_EQ(R.State(), SW_SHOWMAXIMIZED);
             // Maximized reads back as a state and also as the WS_MAXIMIZE style bit, though
             // put_WindowStyle refuses that bit.
             EXPECT_EQ(R.Style() & WS_MAXIMIZE, WS_MAXIMIZE);
         }},
        {"minimized", true, [](auto& R) { return R.Renderer.put_WindowState(SW_MINIMIZE); }, S_OK,
         [](auto& R) { EXPECT_EQ(R.State(), SW_MINIMIZE); }},
        {"restore position of a window", true,
         [&](auto& R) {
             // For a window in its normal state the restore position equals the geometry just set.
             R.Window().setGeometry(30, 40, 50, 60);
             long L = 0, T = 0, W = 0, H = 0;
             const THResult Result = R.Renderer.GetRestorePosition(L, T, W, H);
             EXPECT_EQ(std::tuple(L, T, W, H), std::tuple(30L, 40L, 50L, 60L));
             return Result;
         },
         S_OK, nullptr},
        {"an owner's palette notice goes on", true,
         [](auto& R) {
             R.Renderer.put_Owner(&R.Panel);
             // The palette change reaches the window as a TOwnerMessageEvent with its parameters
             // unchanged.
             return R.Renderer.NotifyOwnerMessage(&R.Panel, WM_PALETTECHANGED, 7, 9);
         },
         S_OK,
         [](auto& R) {
             EXPECT_EQ(R.Notices, (TNotices{{WM_PALETTECHANGED, 7, 9}}));
         }},
        {"no notice goes on without an owner", true,
         [](auto& R) { return R.Renderer.NotifyOwnerMessage(nullptr, WM_SYSCOLORCHANGE, 0, 0); }, S_OK,
         [](auto& R) { EXPECT_TRUE(R.Notices.empty()); }},
        {"a move only repaints", true,
         [](auto& R) {
             R.Renderer.put_Owner(&R.Panel);
             // WM_MOVE from the owner is not passed on as a notice.
             return R.Renderer.NotifyOwnerMessage(&R.Panel, WM_MOVE, 0, 0);
         },
         S_OK, [](auto& R) { EXPECT_TRUE(R.Notices.empty()); }},
        {"foreground sends the show notice", true,
         [](auto& R) { return R.Renderer.SetWindowForeground(OATRUE); }, S_OK,
         [](auto& R) {
             // SetWindowForeground reaches the window as WM_SHOWWINDOW with OATRUE as WParam.
             EXPECT_EQ(R.Notices, (TNotices{{WM_SHOWWINDOW, OATRUE, 0}}));
         }},
        {"bit rate of 320 x 240 x 16 at 25 per second", true,
         [&](auto& R) { return R.Renderer.get_BitRate(Out); }, S_OK,
         [&](auto&) { EXPECT_EQ(Out, 30720000); }},
        {"bit error rate", true, [&](auto& R) { return R.Renderer.get_BitErrorRate(Out); }, S_OK,
         [&](auto&) { EXPECT_EQ(Out, 0); }},
        {"background palette", true, [&](auto& R) { return R.Renderer.get_BackgroundPalette(Out); },
         E_NOTIMPL, nullptr},
        {"border colour", true, [](auto& R) { return R.Renderer.put_BorderColor(0); }, E_NOTIMPL, nullptr},
        {"full-screen mode", true, [](auto& R) { return R.Renderer.put_FullScreenMode(OATRUE); }, E_NOTIMPL,
         nullptr},
        {"cursor", true, [](auto& R) { return R.Renderer.HideCursor(OATRUE); }, E_NOTIMPL, nullptr},
        {"source rectangle", true, [](auto& R) { return R.Renderer.SetSourcePosition(0, 0, 1, 1); },
         E_NOTIMPL, nullptr},
        {"destination rectangle", true, [&](auto& R) { return R.Renderer.get_DestinationHeight(Out); },
         E_NOTIMPL, nullptr},
        {"current image", true, [&](auto& R) { return R.Renderer.GetCurrentImage(Out, nullptr); }, E_NOTIMPL,
         nullptr},
        {"aspect ratio", true, [&](auto& R) { return R.Renderer.GetPreferredAspectRatio(Out, Out); },
         E_NOTIMPL, nullptr},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TWindowControlRig Rig(Case.Connect);
        EXPECT_EQ(Case.Call(Rig), Case.Result);
        // Check is null where the result alone says enough.
        if (Case.Check)
            Case.Check(Rig);
    }
}

TEST(MyVideoRendererTest, YuyvFramesShowAndSnapAlike)
{
    // 4 x 2 YUYV: the top row white then black, the bottom row red; turned a quarter clockwise.
    const std::uint8_t Yuyv[16] = {235, 128, 235, 128, 16, 128, 16, 128, 82, 90, 82, 240, 82, 90, 82, 240};
    // Stride 8: four pixels at two bytes each, rows packed.
    const TCaptureFrame Frame = PackedFrame(cpfYUYV, Yuyv, sizeof(Yuyv), 4, 2, 8);
    // The window matches the turned 2 x 4 picture, so no scaling blends neighbouring colours.
    TRendererFixture Fixture({2, 4});
    Fixture.Renderer.SetRotateAngle(1);
    Fixture.Renderer.DoRenderSample(Frame);
    TQVBitmap Snapshot;
    ASSERT_TRUE(Fixture.Renderer.Snapshot(Snapshot));
    QImage Snapped;
    Snapshot.AssignTo(Snapped);
    const QImage Shown = Fixture.Shown();
    ASSERT_EQ(Snapped.size(), QSize(2, 4));
    // After the turn the left column is the red row, the right column the white and black one.
    const struct {
        int X, Y;
        QRgb Colour;
    } Samples[] = {{0, 0, qRgb(255, 0, 0)}, {0, 3, qRgb(255, 0, 0)}, {1, 0, qRgb(255, 255, 255)}, {1, 3, qRgb(0, 0, 0)}};
    for (const auto& Sample : Samples)
        for (const QImage* Picture : {&Shown, static_cast<const QImage*>(&Snapped)}) {
            const QRgb Pixel = Picture->pixel(Sample.X, Sample.Y);
            // A tolerance of 3 per channel allows for rounding in the YUV to RGB conversion.
            EXPECT_NEAR(qRed(Pixel), qRed(Sample.Colour), 3) << Sample.X << "," << Sample.Y;
            EXPECT_NEAR(qGreen(Pixel), qGreen(Sample.Colour), 3) << Sample.X << "," << Sample.Y;
            EXPECT_NEAR(qBlue(Pixel), qBlue(Sample.Colour), 3) << Sample.X << "," << Sample.Y;
        }
}

// Meant for the ThreadSanitizer build as much as for this one: a synthetic camera at full rate while the main
// thread does everything a user can do to the renderer.
TEST(MyVideoRendererTest, FullRateCameraWhileTheMainThreadChangesEverything)
{
    TRendererFixture Fixture({320, 240});
    Fixture.Renderer.Active();
    TSyntheticDevice Device(160, 120, 0);
    // The sink runs on the device's capture thread, so every renderer call below races with
    // DoRenderSample.
    ASSERT_TRUE(Device.Start(Device.Formats().front(),
                             [&](const TCaptureFrame& AFrame) { Fixture.Renderer.DoRenderSample(AFrame); }, {}));
    std::uint64_t Snapshots = 0;
    for (int Round = 0; Round < 60; ++Round) {
        // Each round waits for new frames, so the capture thread really runs between the changes.
        const std::uint64_t Seen = Fixture.Composer().RenderedFrames() + Fixture.Composer().SkippedFrames();
        // Rendered and skipped frames both count, since rounds under tool 3 skip every frame.
        ASSERT_TRUE(WaitFor([&] { return Fixture.Composer().RenderedFrames() + Fixture.Composer().SkippedFrames() > Seen; }));
        // Round % 5 takes the values 0..4.
        Fixture.Renderer.SetRotateAngle(quint8(Round % 5));
        Fixture.Renderer.SetFlipHorz(Round % 2);
        Fixture.Renderer.SetFlipVert(Round % 3 == 0);
        Fixture.Renderer.SetZoomRate(1.0f + float(Round % 8));
        Fixture.Composer().SetPan({Round * 7 - 200, 100 - Round * 3});
        Fixture.Renderer.SetTool(Round % 4 == 1 ? 3 : 0);
        // Window sizes range over 200..380 by 150..230.
        Fixture.Renderer.VideoWindow()->resize(200 + Round % 7 * 30, 150 + Round % 5 * 20);
        Fixture.Renderer.VideoResize();
        TQVBitmap Snapshot;
        // A successful snapshot adds 1; only at least one over all rounds must succeed.
        Snapshots += Fixture.Renderer.Snapshot(Snapshot);
        // Grabbing paints the window on the main thread while frames keep coming.
        Fixture.Renderer.VideoWindow()->grab();
    }
    // Stopped before the final counts are read, so they no longer change.
    Device.Stop();
    EXPECT_GT(Snapshots, 0u);
    EXPECT_GT(Fixture.Composer().RenderedFrames(), 30u);
}

namespace {

// Builds a mouse event and hands it straight to the renderer's handler for its type; a release
// reports no buttons held, press and move report AButton held.
void Mouse(TMyVideoRenderer& ARenderer, QEvent::Type AType, QPoint APoint, Qt::MouseButton AButton)
{
    QMouseEvent Event(AType, QPointF(APoint), QPointF(APoint), AButton,
                      AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(AButton), Qt::NoModifier);
    if (AType == QEvent::MouseButtonPress)
        ARenderer.VideoMouseDown(&Event);
    else if (AType == QEvent::MouseMove)
        ARenderer.VideoMouseMove(&Event);
    else
        ARenderer.VideoMouseUp(&Event);
}

// A horizontal pen stroke across the middle of a 64 x 32 window.
void Stroke(TMyVideoRenderer& ARenderer)
{
    Mouse(ARenderer, QEvent::MouseButtonPress, {8, 16}, Qt::LeftButton);
    // Twelve moves in steps of 4, from 12 to 56.
    for (int X = 12; X <= 56; X += 4)
        Mouse(ARenderer, QEvent::MouseMove, {X, 16}, Qt::LeftButton);
    Mouse(ARenderer, QEvent::MouseButtonRelease, {56, 16}, Qt::LeftButton);
}

} // namespace

TEST(MyVideoRendererTest, PenMarksGoOverTheFrozenPictureAndLeaveWithTheTool)
{
    QImage Blue(4, 2, QImage::Format_RGB32);
    Blue.fill(qRgb(0, 0, 255));
    TRendererFixture Fixture({64, 32});
    Fixture.Renderer.DoRenderSample(FrameOf(Blue));
    Fixture.Renderer.SetTool(1);
    // ARGB with full alpha; the checks read it back as yellow.
    Fixture.Renderer.SetPenColor(0xFFFFFF00);
    // 4 pixels wide, so the stroke along row 16 covers row 16 but not row 4.
    Fixture.Renderer.SetPenWidth(4);
    Stroke(Fixture.Renderer);

    EXPECT_EQ(Fixture.Shown().pixel(32, 16), qRgb(255, 255, 0)) << "the mark";
    EXPECT_EQ(Fixture.Shown().pixel(32, 4), qRgb(0, 0, 255)) << "the frozen picture";
    TQVBitmap Snapshot;
    ASSERT_TRUE(Fixture.Renderer.Snapshot(Snapshot));
    QImage Snapped;
    Snapshot.AssignTo(Snapped);
    // Under a pen tool the snapshot has the window's 64 x 32 size, so window coordinates address
    // it directly.
    EXPECT_EQ(Snapped.pixel(32, 16), qRgb(255, 255, 0));

    // Back to tool 0 the marks are gone; the right button's release does the same.
    struct TCase {
        const char* name;
        std::function<void()> Leave;
    };
    const TCase Cases[] = {
        {"tool 0", [&] { Fixture.Renderer.SetTool(0); }},
        {"right button",
         [&] {
             Mouse(Fixture.Renderer, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton);
             Mouse(Fixture.Renderer, QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton);
         }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // Each case draws its own mark first, so its leave step has something to clear.
        Fixture.Renderer.SetTool(1);
        Stroke(Fixture.Renderer);
        ASSERT_EQ(Fixture.Shown().pixel(32, 16), qRgb(255, 255, 0));
        Case.Leave();
        EXPECT_FALSE(Fixture.Renderer.IsMarking());
        EXPECT_EQ(Fixture.Shown().pixel(32, 16), qRgb(0, 0, 255));
        const std::uint64_t Rendered = Fixture.Composer().RenderedFrames();
        // Once the tool is left, a live frame is rendered again instead of skipped.
        Fixture.Renderer.DoRenderSample(FrameOf(Blue));
        EXPECT_EQ(Fixture.Composer().RenderedFrames(), Rendered + 1) << "live again";
        // Taking the tool up again starts from an empty overlay.
        Fixture.Renderer.SetTool(1);
        EXPECT_EQ(Fixture.Shown().pixel(32, 16), qRgb(0, 0, 255)) << "no mark comes back";
        Fixture.Renderer.SetTool(0);
    }
}

// A zoomed picture dragged with the mouse: the frame's pixel under the pointer at the press is under it at
// the release, however large the frame shows on the screen, turned or mirrored. A 256 x 144 frame in a
// 384 x 216 window shows 1.5 times as large, turned a quarter 0.84 times.
TEST(MyVideoRendererTest, ThePictureUnderThePointerFollowsThePanDrag)
{
    // Every pixel in a colour of its own: red counts the columns, green the rows.
    QImage Picture(256, 144, QImage::Format_RGB32);
    // At most 256 columns and 144 rows keep each coordinate within a colour channel's 0..255.
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            Picture.setPixel(X, Y, qRgb(X, Y, 99));
    const struct {
        const char* Name;
        float Zoom;
        quint8 Angle;
        bool FlipHorz, FlipVert;
        QPoint Drag;
    } Cases[] = {
        {"140 %", 1.4f, 0, false, false, {15, -10}},
        {"200 % mirrored", 2.0f, 0, true, false, {-40, 25}},
        {"200 % turned right", 2.0f, 1, false, false, {30, -40}},
        {"320 % upside down", 3.2f, 2, false, true, {50, 30}},
        {"320 % turned left and mirrored both ways", 3.2f, 3, true, true, {-35, -45}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TRendererFixture Fixture({384, 216});
        Fixture.Renderer.SetZoomRate(Case.Zoom);
        Fixture.Renderer.SetRotateAngle(Case.Angle);
        Fixture.Renderer.SetFlipHorz(Case.FlipHorz);
        Fixture.Renderer.SetFlipVert(Case.FlipVert);
        Fixture.Renderer.DoRenderSample(FrameOf(Picture));
        // The window's centre, where the picture lies at every zoom.
        const QPoint From(192, 108);
        const QRgb Grabbed = Fixture.Shown().pixel(From);
        // Picture pixels carry blue 99; margins are black.
        ASSERT_EQ(qBlue(Grabbed), 99) << "the picture lies under the pointer";

        Mouse(Fixture.Renderer, QEvent::MouseButtonPress, From, Qt::LeftButton);
        // Two moves, half then all of the drag, so the pan builds up over several events.
        Mouse(Fixture.Renderer, QEvent::MouseMove, From + Case.Drag / 2, Qt::LeftButton);
        Mouse(Fixture.Renderer, QEvent::MouseMove, From + Case.Drag, Qt::LeftButton);
        Mouse(Fixture.Renderer, QEvent::MouseButtonRelease, From + Case.Drag, Qt::LeftButton);
        // A fresh frame, so the window shows the pan the drag left.
        Fixture.Renderer.DoRenderSample(FrameOf(Picture));

        // Within the frame pixel that whole window pixels can hit.
        const QRgb Under = Fixture.Shown().pixel(From + Case.Drag);
        // Pans land on whole window pixels, which can fall between frame pixels, so one column or
        // row either way is allowed.
        EXPECT_LE(std::abs(qRed(Under) - qRed(Grabbed)), 1) << "column " << qRed(Under) << " for " << qRed(Grabbed);
        EXPECT_LE(std::abs(qGreen(Under) - qGreen(Grabbed)), 1) << "row " << qGreen(Under) << " for " << qGreen(Grabbed);
    }
}
