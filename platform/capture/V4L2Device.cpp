/*
 * Drives V4L2 capture nodes through IV4L2Sys, whose Ioctl reports failures as a negative errno.
 * ScanV4L2Devices keeps the nodes that can capture and stream. Formats walks formats, then sizes,
 * then intervals. Start opens the node and negotiates the format and rate. It maps and queues
 * buffers, turns streaming on, and starts Run on its own thread. Run dequeues frames, hands them
 * to the sink and requeues buffers, keeping the last delivered one back while the sink reads it.
 * Stop joins that thread before ReleaseStream tears down. Brightness calls go through the
 * streaming fd when there is one.
 */
#include "V4L2Device.h"

#include "MjpegDecoder.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <linux/videodev2.h>

namespace {

constexpr unsigned CaptureType = V4L2_BUF_TYPE_VIDEO_CAPTURE;

// The card name is a fixed-size field that need not end in a NUL; strnlen stops at its size.
QString CardText(const std::uint8_t* ACard, std::size_t ASize)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(ACard), int(strnlen(reinterpret_cast<const char*>(ACard), ASize)));
}

// Adds one format for each discrete interval of a size. A stepwise or continuous range gives a
// single entry at its minimum interval. When the driver lists no interval, the size is still added
// with 0/0.
void AddIntervals(IV4L2Sys& ASys, int AFd, std::uint32_t AFourCC, int AWidth, int AHeight,
                  std::vector<TCaptureFormat>& AFormats)
{
    const TCaptureFormat Base{AFourCC, AWidth, AHeight, BitCountOf(AFourCC), 0, 0};
    bool Any = false;
    for (std::uint32_t I = 0;; ++I) {
        v4l2_frmivalenum Interval{};
        Interval.index = I;
        Interval.pixel_format = AFourCC;
        Interval.width = std::uint32_t(AWidth);
        Interval.height = std::uint32_t(AHeight);
        if (ASys.Ioctl(AFd, VIDIOC_ENUM_FRAMEINTERVALS, &Interval) < 0)
            break;
        TCaptureFormat Format = Base;
        // A range offers its shortest interval, the fastest rate.
        const v4l2_fract& Fraction =
            Interval.type == V4L2_FRMIVAL_TYPE_DISCRETE ? Interval.discrete : Interval.stepwise.min;
        Format.IntervalNum = Fraction.numerator;
        Format.IntervalDen = Fraction.denominator;
        AFormats.push_back(Format);
        Any = true;
        // The first non-discrete entry describes the whole range, so there is nothing more to
        // enumerate.
        if (Interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
    }
    if (!Any)
        AFormats.push_back(Base);
}

// Discrete sizes are each passed to AddIntervals. A stepwise or continuous size is reported as one
// entry, so the common sizes that fit its grid are tried instead, and the walk ends there.
void AddSizes(IV4L2Sys& ASys, int AFd, std::uint32_t AFourCC, std::vector<TCaptureFormat>& AFormats)
{
    for (std::uint32_t I = 0;; ++I) {
        v4l2_frmsizeenum Size{};
        Size.index = I;
        Size.pixel_format = AFourCC;
        if (ASys.Ioctl(AFd, VIDIOC_ENUM_FRAMESIZES, &Size) < 0)
            return;
        if (Size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            AddIntervals(ASys, AFd, AFourCC, int(Size.discrete.width), int(Size.discrete.height), AFormats);
            continue;
        }
        const v4l2_frmsize_stepwise& Range = Size.stepwise;
        // A step of 0 is treated as 1 so the modulo below never divides by zero.
        const std::uint32_t StepX = Range.step_width ? Range.step_width : 1;
        const std::uint32_t StepY = Range.step_height ? Range.step_height : 1;
        for (const auto& [Width, Height] : CommonFrameSizes()) {
            const auto W = std::uint32_t(Width), H = std::uint32_t(Height);
            // Example: a range of 160x120 to 1920x1080 in steps of 16x8 accepts 640x480, since 480
            // % 16 and 360 % 8 are both 0. It rejects 1280x1024, which is taller than 1080.
            if (W >= Range.min_width && W <= Range.max_width && H >= Range.min_height && H <= Range.max_height &&
                (W - Range.min_width) % StepX == 0 && (H - Range.min_height) % StepY == 0)
                AddIntervals(ASys, AFd, AFourCC, Width, Height, AFormats);
        }
        return;
    }
}

} // namespace

// The candidate sizes offered for stepwise or continuous ranges, from smallest to largest.
const std::vector<std::pair<int, int>>& CommonFrameSizes()
{
    static const std::vector<std::pair<int, int>> Sizes = {
        {160, 120},  {320, 240},  {352, 288},   {640, 360},   {640, 480},   {800, 600},  {1024, 768},
        {1280, 720}, {1280, 960}, {1280, 1024}, {1600, 1200}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    return Sizes;
}

std::vector<TV4L2DeviceInfo> ScanV4L2Devices(IV4L2Sys& ASys)
{
    std::vector<TV4L2DeviceInfo> Devices;
    for (const QString& Path : ASys.ListNodes()) {
        // A node that cannot be opened, perhaps because it is busy, is left out silently.
        const int Fd = ASys.Open(Path);
        if (Fd < 0)
            continue;
        v4l2_capability Caps{};
        if (ASys.Ioctl(Fd, VIDIOC_QUERYCAP, &Caps) == 0) {
            // A node's own capabilities, when the driver gives them; the device's otherwise.
            const std::uint32_t Own =
                Caps.capabilities & V4L2_CAP_DEVICE_CAPS ? Caps.device_caps : Caps.capabilities;
            if ((Own & V4L2_CAP_VIDEO_CAPTURE) && (Own & V4L2_CAP_STREAMING))
                Devices.push_back({Path, CardText(Caps.card, sizeof(Caps.card))});
        }
        // Every opened node is closed again; the devices reopen by path later.
        ASys.Close(Fd);
    }
    return Devices;
}

// No fd is held until Start; queries open the node as needed.
TV4L2Device::TV4L2Device(IV4L2Sys& ASys, TV4L2DeviceInfo AInfo) : FSys(ASys), FInfo(std::move(AInfo)) {}

TV4L2Device::~TV4L2Device()
{
    Stop();
}

std::vector<TCaptureFormat> TV4L2Device::Formats()
{
    std::vector<TCaptureFormat> Formats;
    // While streaming this reuses the stream's fd; otherwise it opens a temporary one that
    // CloseControl closes.
    const int Fd = ControlFd();
    if (Fd < 0)
        return Formats;
    for (std::uint32_t I = 0;; ++I) {
        v4l2_fmtdesc Description{};
        Description.index = I;
        Description.type = CaptureType;
        if (FSys.Ioctl(Fd, VIDIOC_ENUM_FMT, &Description) < 0)
            break;
        AddSizes(FSys, Fd, Description.pixelformat, Formats);
    }
    CloseControl(Fd);
    return Formats;
}

// AError is a negative errno, hence strerror(-AError). Releasing here undoes any partial setup,
// and returning false lets callers write return Fail(...).
bool TV4L2Device::Fail(const QString& AWhat, int AError)
{
    FLastError = QStringLiteral("%1: %2: %3").arg(FInfo.Path, AWhat, QString::fromLocal8Bit(strerror(-AError)));
    ReleaseStream();
    return false;
}

bool TV4L2Device::Start(const TCaptureFormat& AFormat, TFrameSink ASink, std::function<void()> AOnLost)
{
    Stop();
    FLastError.clear();
    const int Fd = FSys.Open(FInfo.Path);
    if (Fd < 0)
        return Fail(QStringLiteral("open"), Fd);
    FFd = Fd;

    v4l2_format Format{};
    Format.type = CaptureType;
    Format.fmt.pix.width = std::uint32_t(AFormat.Width);
    Format.fmt.pix.height = std::uint32_t(AFormat.Height);
    Format.fmt.pix.pixelformat = AFormat.FourCC;
    Format.fmt.pix.field = V4L2_FIELD_ANY;
    // S_FMT is a request only; the driver may adjust the size or code.
    if (const int Result = FSys.Ioctl(FFd, VIDIOC_S_FMT, &Format); Result < 0)
        return Fail(QStringLiteral("S_FMT"), Result);
    // The driver may have chosen another size or format: frames come in what it reports now.
    std::memset(&Format, 0, sizeof(Format));
    Format.type = CaptureType;
    if (const int Result = FSys.Ioctl(FFd, VIDIOC_G_FMT, &Format); Result < 0)
        return Fail(QStringLiteral("G_FMT"), Result);
    const v4l2_pix_format& Pix = Format.fmt.pix;
    // The interval stays at 0/0 unless S_PARM below succeeds.
    FConnected = {Pix.pixelformat, int(Pix.width), int(Pix.height), BitCountOf(Pix.pixelformat), 0, 0};
    FPixelFormat = RenderedPixelFormat(Pix.pixelformat);
    // A format the renderer cannot take ends the start here, before any buffer exists.
    if (FPixelFormat == cpfNone || FConnected.Width < 1 || FConnected.Height < 1)
        return Fail(QStringLiteral("format %1").arg(FourCCToText(Pix.pixelformat)), -EINVAL);
    // When the driver reports a bytesperline of 0, the row length is computed. Example: 640-wide
    // YUYV at 16 bits gives 1280.
    FBytesPerLine = int(Pix.bytesperline) ? int(Pix.bytesperline) : FConnected.Width * FConnected.BitCount / 8;
    // cpfYUV422P comes only from MJPEG and JPEG, so only those streams get a decoder.
    if (FPixelFormat == cpfYUV422P) {
        FDecoder = std::make_unique<TMjpegDecoder>();
        if (!FDecoder->IsValid()) {
            FLastError = FDecoder->Error();
            ReleaseStream();
            return false;
        }
    }

    // A 0/0 interval from enumeration means no rate was offered, so none is requested.
    if (AFormat.IntervalNum && AFormat.IntervalDen) {
        v4l2_streamparm Parm{};
        Parm.type = CaptureType;
        Parm.parm.capture.timeperframe = {AFormat.IntervalNum, AFormat.IntervalDen};
        // A driver without rate control streams at its own rate.
        if (FSys.Ioctl(FFd, VIDIOC_S_PARM, &Parm) == 0) {
            FConnected.IntervalNum = Parm.parm.capture.timeperframe.numerator;
            FConnected.IntervalDen = Parm.parm.capture.timeperframe.denominator;
        }
    }

    // SetupBuffers has already recorded the error and released the stream when it fails.
    if (!SetupBuffers())
        return false;
    unsigned Type = CaptureType;
    if (const int Result = FSys.Ioctl(FFd, VIDIOC_STREAMON, &Type); Result < 0)
        return Fail(QStringLiteral("STREAMON"), Result);

    // These are all set before the thread starts, and Run reads them without a lock.
    FSink = std::move(ASink);
    FOnLost = std::move(AOnLost);
    FDelivered = 0;
    FDropped = 0;
    FHaveSequence = false;
    // -1 means no buffer is kept back from the driver.
    FHeld = -1;
    FStopping = false;
    FThread = std::thread([this] { Run(); });
    return true;
}

// The driver may grant a different count than BufferCount, and Request.count then holds it. Each
// buffer is queried, mapped, recorded in FBuffers and queued. A failure part way leaves the mapped
// ones in FBuffers for ReleaseStream to unmap.
bool TV4L2Device::SetupBuffers()
{
    v4l2_requestbuffers Request{};
    Request.count = BufferCount;
    Request.type = CaptureType;
    Request.memory = V4L2_MEMORY_MMAP;
    if (const int Result = FSys.Ioctl(FFd, VIDIOC_REQBUFS, &Request); Result < 0)
        return Fail(QStringLiteral("REQBUFS"), Result);
    if (Request.count == 0)
        return Fail(QStringLiteral("REQBUFS"), -ENOMEM);
    for (std::uint32_t I = 0; I < Request.count; ++I) {
        v4l2_buffer Buffer{};
        Buffer.index = I;
        Buffer.type = CaptureType;
        Buffer.memory = V4L2_MEMORY_MMAP;
        if (const int Result = FSys.Ioctl(FFd, VIDIOC_QUERYBUF, &Buffer); Result < 0)
            return Fail(QStringLiteral("QUERYBUF"), Result);
        void* Address = FSys.Map(FFd, Buffer.length, long(Buffer.m.offset));
        if (!Address)
            return Fail(QStringLiteral("mmap"), -ENOMEM);
        FBuffers.push_back({Address, Buffer.length});
        if (const int Result = FSys.Ioctl(FFd, VIDIOC_QBUF, &Buffer); Result < 0)
            return Fail(QStringLiteral("QBUF"), Result);
    }
    return true;
}

void TV4L2Device::Stop()
{
    // The thread is joined first, so it never touches an fd or mapping that ReleaseStream removes.
    if (FThread.joinable()) {
        FStopping = true;
        FThread.join();
    }
    ReleaseStream();
}

// Undoes Start in reverse: it stops streaming, unmaps buffers, frees the driver's buffers with a
// zero-count REQBUFS, closes the fd, and drops the decoder and callbacks. Returns at once when no
// fd is open.
void TV4L2Device::ReleaseStream()
{
    if (FFd < 0)
        return;
    unsigned Type = CaptureType;
    // Fails harmlessly when the stream never started or the device is gone.
    FSys.Ioctl(FFd, VIDIOC_STREAMOFF, &Type);
    for (const TBuffer& Buffer : FBuffers)
        FSys.Unmap(Buffer.Address, Buffer.Length);
    FBuffers.clear();
    v4l2_requestbuffers Request{};
    Request.type = CaptureType;
    Request.memory = V4L2_MEMORY_MMAP;
    FSys.Ioctl(FFd, VIDIOC_REQBUFS, &Request);
    FSys.Close(FFd);
    FFd = -1;
    FDecoder.reset();
    FSink = nullptr;
    FOnLost = nullptr;
}

void TV4L2Device::Run()
{
    bool Lost = false;
    // Set by a restart, cleared by the next good frame: an error in between means the device is broken.
    bool Restarted = false;
    while (!FStopping) {
        // The 100 ms timeout bounds how long a Stop waits for the loop to see FStopping.
        const int Ready = FSys.Poll(FFd, 100);
        if (Ready == 0)
            continue;
        if (Ready < 0) {
            Lost = true;
            break;
        }
        v4l2_buffer Buffer{};
        Buffer.type = CaptureType;
        Buffer.memory = V4L2_MEMORY_MMAP;
        const int Result = FSys.Ioctl(FFd, VIDIOC_DQBUF, &Buffer);
        if (Result == -EAGAIN)
            continue;
        if (Result == -EIO) {
            // The frame is gone, and a vb2 driver fails every DQBUF after it until the stream restarts.
            ++FDropped;
            if (!Restarted && RestartStream()) {
                Restarted = true;
                continue;
            }
            Lost = true;
            break;
        }
        if (Result < 0) {
            Lost = true;
            break;
        }
        Restarted = false;
        // Example: a last sequence of 10 and a new one of 13 count 2 dropped frames.
        if (FHaveSequence && Buffer.sequence > FLastSequence + 1)
            FDropped += Buffer.sequence - FLastSequence - 1;
        FLastSequence = Buffer.sequence;
        FHaveSequence = true;
        bool Delivered = false;
        // A bad index or a frame the driver flagged as broken is counted here. A short or
        // undecodable frame is counted inside Deliver.
        if (Buffer.index < FBuffers.size() && !(Buffer.flags & V4L2_BUF_FLAG_ERROR))
            Delivered =
                Deliver(FBuffers[Buffer.index], std::min<std::size_t>(Buffer.bytesused, FBuffers[Buffer.index].Length));
        else
            ++FDropped;
        // A delivered frame stays with the sink until the next one; the one it held before goes back now. A
        // driver that granted a single buffer gets it back at once, or it would have none to fill.
        std::uint32_t Back = Buffer.index;
        // Example with buffers 0 to 3: the first delivered frame in 0 is kept and nothing is
        // requeued. The next in 1 sends 0 back and keeps 1. Decoded frames are kept in the
        // decoder's picture, so their buffer goes back at once.
        if (Delivered && !FDecoder && FBuffers.size() > 1) {
            if (FHeld < 0) {
                FHeld = int(Buffer.index);
                continue;
            }
            Back = std::uint32_t(std::exchange(FHeld, int(Buffer.index)));
        }
        if (!Requeue(Back)) {
            Lost = true;
            break;
        }
    }
    // Called on the capture thread, and only after a failure; a stop requested through FStopping
    // ends the loop without it.
    if (Lost && FOnLost)
        FOnLost();
}

bool TV4L2Device::Requeue(std::uint32_t AIndex)
{
    v4l2_buffer Buffer{};
    Buffer.index = AIndex;
    Buffer.type = CaptureType;
    Buffer.memory = V4L2_MEMORY_MMAP;
    return FSys.Ioctl(FFd, VIDIOC_QBUF, &Buffer) == 0;
}

// The held buffer is not queued again, because the sink may still be reading it; the next
// delivery's exchange returns it later.
bool TV4L2Device::RestartStream()
{
    unsigned Type = CaptureType;
    // STREAMOFF hands every buffer back to us, and clears the driver's error state.
    if (FSys.Ioctl(FFd, VIDIOC_STREAMOFF, &Type) < 0)
        return false;
    for (std::uint32_t I = 0; I < FBuffers.size(); ++I)
        if (int(I) != FHeld && !Requeue(I))
            return false;
    // The driver counts its frames from 0 again.
    FHaveSequence = false;
    return FSys.Ioctl(FFd, VIDIOC_STREAMON, &Type) == 0;
}

bool TV4L2Device::Deliver(const TBuffer& ABuffer, std::size_t ABytesUsed)
{
    TCaptureFrame Frame;
    const auto* Data = static_cast<const std::uint8_t*>(ABuffer.Address);
    if (FDecoder) {
        // A decoded picture whose size differs from the connected format is dropped, since the
        // consumer sizes everything by ConnectedFormat.
        if (!FDecoder->Decode(Data, ABytesUsed, Frame) || Frame.Width != FConnected.Width ||
            Frame.Height != FConnected.Height) {
            ++FDropped;
            return false;
        }
        FDecoder->Hold();
    } else {
        // A frame cut short (or empty) is not shown.
        if (ABytesUsed < std::size_t(FBytesPerLine) * std::size_t(FConnected.Height)) {
            ++FDropped;
            return false;
        }
        Frame = PackedFrame(FPixelFormat, Data, ABytesUsed, FConnected.Width, FConnected.Height, FBytesPerLine);
    }
    ++FDelivered;
    // FSink is cleared by ReleaseStream, so the check guards a stream that is being released.
    if (FSink)
        FSink(Frame);
    return true;
}

int TV4L2Device::ControlFd()
{
    return FFd >= 0 ? FFd : FSys.Open(FInfo.Path);
}

// Closes only a temporary fd, never the streaming one.
void TV4L2Device::CloseControl(int AFd)
{
    if (AFd >= 0 && AFd != FFd)
        FSys.Close(AFd);
}

bool TV4L2Device::GetBrightnessRange(int& AMin, int& AMax, int& AStep)
{
    const int Fd = ControlFd();
    if (Fd < 0)
        return false;
    v4l2_queryctrl Query{};
    Query.id = V4L2_CID_BRIGHTNESS;
    // A disabled control counts as absent, and the outputs are then left untouched.
    const bool Ok = FSys.Ioctl(Fd, VIDIOC_QUERYCTRL, &Query) == 0 && !(Query.flags & V4L2_CTRL_FLAG_DISABLED);
    CloseControl(Fd);
    if (Ok) {
        AMin = Query.minimum;
        AMax = Query.maximum;
        AStep = Query.step;
    }
    return Ok;
}

bool TV4L2Device::GetBrightness(int& AValue)
{
    const int Fd = ControlFd();
    if (Fd < 0)
        return false;
    v4l2_control Control{V4L2_CID_BRIGHTNESS, 0};
    const bool Ok = FSys.Ioctl(Fd, VIDIOC_G_CTRL, &Control) == 0;
    CloseControl(Fd);
    if (Ok)
        AValue = Control.value;
    return Ok;
}

bool TV4L2Device::SetBrightness(int AValue)
{
    const int Fd = ControlFd();
    if (Fd < 0)
        return false;
    v4l2_control Control{V4L2_CID_BRIGHTNESS, AValue};
    const bool Ok = FSys.Ioctl(Fd, VIDIOC_S_CTRL, &Control) == 0;
    CloseControl(Fd);
    return Ok;
}
