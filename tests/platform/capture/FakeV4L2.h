/*
 * The fake stands in for the system calls behind IV4L2Sys. Open binds a growing descriptor number
 * to a node, Ioctl answers V4L2 requests from that node's tables, Map hands out the buffers
 * REQBUFS allocated, and each DQBUF plays one event of the node's script. Format, buffers, queue,
 * sequence and the error and unplug flags belong to the fake as a whole rather than to a node, so
 * a test streams through one descriptor at a time. One mutex guards that state and the call log,
 * because the device's capture thread calls in while the test reads the counts.
 */
#pragma once

#include "V4L2Sys.h"

#include <QString>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <linux/videodev2.h>

// A kernel with V4L2 nodes described by tables, for the capture layer's tests. Every call is recorded by
// name; descriptors and mappings are counted so that a test sees what was left open.
struct TFakeFormat {
    std::uint32_t FourCC = V4L2_PIX_FMT_YUYV;
    // Used only when Stepwise is false. Entry i answers ENUM_FRAMESIZES index i as a width and
    // height pair.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Sizes; // discrete
    bool Stepwise = false;
    // Reported as the single stepwise entry at index 0 when Stepwise is set.
    v4l2_frmsize_stepwise Range{};
    // With StepwiseIntervals, the first two entries are the range's minimum and maximum, so at
    // least two must be given.
    std::vector<v4l2_fract> Intervals; // discrete, unless StepwiseIntervals
    bool StepwiseIntervals = false;
};

// What one DQBUF meets.
struct TFakeEvent {
    // feAgain answers EAGAIN, feIO answers EIO, and feUnplug answers ENODEV and leaves the whole
    // fake unplugged. feFrame alone takes a queued buffer.
    enum TKind { feFrame, feAgain, feIO, feUnplug } Kind = feFrame;
    std::uint32_t BytesUsed = ~0u; // ~0: a whole frame
    bool ErrorFlag = false;
    // Added to the sequence step. A gap of 2 after sequence 3 makes the next frame 6 instead of 4.
    std::uint32_t SequenceGap = 0;
    std::vector<std::uint8_t> Payload; // copied to the buffer's start when given
};

struct TFakeNode {
    QString Path = QStringLiteral("/dev/video0");
    QString Card = QStringLiteral("Fake Camera");
    std::uint32_t Caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::uint32_t DeviceCaps = 0; // used with V4L2_CAP_DEVICE_CAPS in Caps
    // Returned as is from Open, so it holds a negative errno such as -EBUSY.
    int OpenError = 0;
    std::vector<TFakeFormat> Formats;
    // What the driver connects whatever is asked: a format and size of its own when set.
    std::uint32_t ForceFourCC = 0;
    std::uint32_t ForceWidth = 0, ForceHeight = 0;
    // Keyed by the names RequestName gives. The error is returned after the call is logged and
    // before it is served, so a refused request still appears in Calls.
    std::map<std::string, int> Errors; // request name -> -errno
    // REQBUFS grants this many whatever count is asked. A value of 0 leaves the device with no
    // buffers.
    std::uint32_t GrantedBuffers = 4;
    bool HasBrightness = true;
    bool BrightnessDisabled = false;
    // Field order is id, type, name, minimum, maximum, step, default and flags, so the range is
    // -64 to 64 in steps of 2.
    v4l2_queryctrl Brightness{V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 2, 0, 0, {}};
    int BrightnessValue = 10;
    // Consumed front first, and only by a DQBUF that finds a queued buffer and no error state.
    std::deque<TFakeEvent> Script;
    // A vb2 queue: an EIO puts it in its error state, where every DQBUF fails with EIO, until STREAMOFF.
    bool ErrorStateSticks = false;
    // Broken hardware: every DQBUF fails with EIO, restarted or not.
    bool Broken = false;
};

class TFakeV4L2 : public IV4L2Sys {
public:
    std::vector<TFakeNode> Nodes;
    std::vector<std::string> Calls;

    // Descriptors opened and not yet closed.
    int OpenCount()
    {
        std::lock_guard Lock(FMutex);
        return int(FOpen.size());
    }
    // Mappings made minus unmaps done. It is 0 when the device gave every buffer back.
    int MapCount()
    {
        std::lock_guard Lock(FMutex);
        return FMaps;
    }
    bool ScriptDone()
    {
        std::lock_guard Lock(FMutex);
        for (const TFakeNode& Node : Nodes)
            if (!Node.Script.empty())
                return false;
        return true;
    }
    // Returns a copy taken under the lock, because Calls itself grows on the capture thread.
    std::vector<std::string> CallLog()
    {
        std::lock_guard Lock(FMutex);
        return Calls;
    }
    int CallCount(const std::string& AName)
    {
        std::lock_guard Lock(FMutex);
        return int(std::count(Calls.begin(), Calls.end(), AName));
    }
    // What a queued buffer holds until the driver fills it with a frame.
    static constexpr std::uint8_t Scribble = 0xEE;

    QStringList ListNodes() override
    {
        QStringList Paths;
        for (const TFakeNode& Node : Nodes)
            Paths.append(Node.Path);
        return Paths;
    }

    // Descriptors start at 3 and only grow, so a closed number is never handed out again. An
    // unknown path gives -ENOENT, and a failed open still logs "open".
    int Open(const QString& APath) override
    {
        std::lock_guard Lock(FMutex);
        Calls.push_back("open");
        for (std::size_t I = 0; I < Nodes.size(); ++I)
            if (Nodes[I].Path == APath) {
                if (Nodes[I].OpenError)
                    return Nodes[I].OpenError;
                FOpen[FNextFd] = I;
                return FNextFd++;
            }
        return -ENOENT;
    }

    void Close(int AFd) override
    {
        std::lock_guard Lock(FMutex);
        Calls.push_back("close");
        FOpen.erase(AFd);
    }

    void* Map(int AFd, std::size_t ALength, long AOffset) override
    {
        std::lock_guard Lock(FMutex);
        Calls.push_back("mmap");
        // QUERYBUF gives buffer i the offset i * PageSize, so offset 8192 maps buffer 2. The
        // length must equal that buffer's size exactly, or no mapping is made.
        const std::size_t Index = std::size_t(AOffset) / PageSize;
        if (!FOpen.count(AFd) || Index >= FBuffers.size() || FBuffers[Index].size() != ALength)
            return nullptr;
        ++FMaps;
        // The pointer is into FBuffers. It stays valid until the next REQBUFS clears the vector.
        return FBuffers[Index].data();
    }

    // Ignores which mapping is released and only lowers the count.
    void Unmap(void*, std::size_t) override
    {
        std::lock_guard Lock(FMutex);
        Calls.push_back("munmap");
        --FMaps;
    }

    int Poll(int AFd, int) override
    {
        {
            std::lock_guard Lock(FMutex);
            if (!FOpen.count(AFd))
                return -EBADF;
            // A queue in its error state reports ready at once, as vb2's poll does.
            if (FStreaming && (!Node(AFd).Script.empty() || FErrorState || Node(AFd).Broken))
                return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    }

    int Ioctl(int AFd, unsigned long ARequest, void* AArg) override
    {
        std::lock_guard Lock(FMutex);
        if (!FOpen.count(AFd))
            return -EBADF;
        TFakeNode& N = Node(AFd);
        const std::string Name = RequestName(ARequest);
        Calls.push_back(Name);
        // Once unplugged, every request fails with ENODEV, including STREAMOFF and the brightness
        // controls.
        if (FUnplugged)
            return -ENODEV;
        if (const auto Error = N.Errors.find(Name); Error != N.Errors.end())
            return Error->second;
        switch (ARequest) {
        case VIDIOC_QUERYCAP: {
            auto* Caps = static_cast<v4l2_capability*>(AArg);
            std::memset(Caps, 0, sizeof(*Caps));
            // The memset leaves the last byte of card zero, so a long name is cut but stays
            // terminated.
            std::strncpy(reinterpret_cast<char*>(Caps->card), N.Card.toUtf8().constData(), sizeof(Caps->card) - 1);
            Caps->capabilities = N.Caps;
            Caps->device_caps = N.DeviceCaps;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto* Description = static_cast<v4l2_fmtdesc*>(AArg);
            // An index past the last format ends the device's enumeration.
            if (Description->index >= N.Formats.size())
                return -EINVAL;
            Description->pixelformat = N.Formats[Description->index].FourCC;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES:
            return EnumSizes(N, *static_cast<v4l2_frmsizeenum*>(AArg));
        case VIDIOC_ENUM_FRAMEINTERVALS:
            return EnumIntervals(N, *static_cast<v4l2_frmivalenum*>(AArg));
        // The request is not written back. The caller learns the connected format only through
        // G_FMT.
        case VIDIOC_S_FMT: {
            v4l2_pix_format& Pix = static_cast<v4l2_format*>(AArg)->fmt.pix;
            FFourCC = N.ForceFourCC ? N.ForceFourCC : Pix.pixelformat;
            FWidth = N.ForceWidth ? N.ForceWidth : Pix.width;
            FHeight = N.ForceHeight ? N.ForceHeight : Pix.height;
            return 0;
        }
        case VIDIOC_G_FMT: {
            v4l2_pix_format& Pix = static_cast<v4l2_format*>(AArg)->fmt.pix;
            Pix.pixelformat = FFourCC;
            Pix.width = FWidth;
            Pix.height = FHeight;
            // Two bytes per pixel outside MJPEG, so a forced 6 x 4 frame has 12 bytes per line and
            // 48 in all.
            Pix.bytesperline = FFourCC == V4L2_PIX_FMT_MJPEG ? 0 : FWidth * 2;
            Pix.sizeimage = FrameBytes();
            return 0;
        }
        case VIDIOC_S_PARM:
            return 0;
        case VIDIOC_REQBUFS: {
            auto* Request = static_cast<v4l2_requestbuffers*>(AArg);
            // Any REQBUFS drops the old buffers and queue. A count of 0 releases and grants
            // nothing.
            FBuffers.clear();
            FQueued.clear();
            if (Request->count == 0)
                return 0;
            Request->count = N.GrantedBuffers;
            for (std::uint32_t I = 0; I < Request->count; ++I)
                FBuffers.emplace_back(FrameBytes() + 1000, std::uint8_t(0));
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* Buffer = static_cast<v4l2_buffer*>(AArg);
            if (Buffer->index >= FBuffers.size())
                return -EINVAL;
            Buffer->length = std::uint32_t(FBuffers[Buffer->index].size());
            Buffer->m.offset = Buffer->index * PageSize;
            return 0;
        }
        case VIDIOC_QBUF: {
            const std::uint32_t Index = static_cast<v4l2_buffer*>(AArg)->index;
            // Queuing an index twice without a dequeue between is refused with EINVAL.
            if (Index >= FBuffers.size() || std::count(FQueued.begin(), FQueued.end(), Index))
                return -EINVAL;
            // A queued buffer is the driver's: it may write into it at any time.
            std::fill(FBuffers[Index].begin(), FBuffers[Index].end(), Scribble);
            FQueued.push_back(Index);
            return 0;
        }
        case VIDIOC_STREAMON:
            // Leaves the queue as it is, so buffers queued before STREAMON are the ones dequeued.
            FStreaming = true;
            return 0;
        case VIDIOC_STREAMOFF:
            // Every buffer comes back, and the queue leaves its error state.
            FStreaming = false;
            FQueued.clear();
            FErrorState = false;
            return 0;
        case VIDIOC_DQBUF:
            return Dequeue(N, *static_cast<v4l2_buffer*>(AArg));
        case VIDIOC_QUERYCTRL: {
            auto* Query = static_cast<v4l2_queryctrl*>(AArg);
            // Only brightness exists. Its disabled flag is set on the copy, not on the node's
            // table.
            if (Query->id != V4L2_CID_BRIGHTNESS || !N.HasBrightness)
                return -EINVAL;
            *Query = N.Brightness;
            if (N.BrightnessDisabled)
                Query->flags |= V4L2_CTRL_FLAG_DISABLED;
            return 0;
        }
        case VIDIOC_G_CTRL:
            // Neither get nor set checks the control id or the disabled flag.
            if (!N.HasBrightness)
                return -EINVAL;
            static_cast<v4l2_control*>(AArg)->value = N.BrightnessValue;
            return 0;
        case VIDIOC_S_CTRL:
            if (!N.HasBrightness)
                return -EINVAL;
            N.BrightnessValue = static_cast<v4l2_control*>(AArg)->value;
            return 0;
        default:
            return -ENOTTY;
        }
    }

    static constexpr std::size_t PageSize = 4096;

private:
    // Built once. A request missing from the table is logged as "?" and answered with ENOTTY.
    static std::string RequestName(unsigned long ARequest)
    {
        static const std::map<unsigned long, std::string> Names = {
            {VIDIOC_QUERYCAP, "QUERYCAP"}, {VIDIOC_ENUM_FMT, "ENUM_FMT"}, {VIDIOC_ENUM_FRAMESIZES, "ENUM_FRAMESIZES"},
            {VIDIOC_ENUM_FRAMEINTERVALS, "ENUM_FRAMEINTERVALS"}, {VIDIOC_S_FMT, "S_FMT"}, {VIDIOC_G_FMT, "G_FMT"},
            {VIDIOC_S_PARM, "S_PARM"}, {VIDIOC_REQBUFS, "REQBUFS"}, {VIDIOC_QUERYBUF, "QUERYBUF"},
            {VIDIOC_QBUF, "QBUF"}, {VIDIOC_DQBUF, "DQBUF"}, {VIDIOC_STREAMON, "STREAMON"},
            {VIDIOC_STREAMOFF, "STREAMOFF"}, {VIDIOC_QUERYCTRL, "QUERYCTRL"}, {VIDIOC_G_CTRL, "G_CTRL"},
            {VIDIOC_S_CTRL, "S_CTRL"}};
        const auto Name = Names.find(ARequest);
        return Name == Names.end() ? "?" : Name->second;
    }

    // Throws for an unknown descriptor, so every caller checks FOpen first.
    TFakeNode& Node(int AFd) { return Nodes[FOpen.at(AFd)]; }

    // MJPEG frames count as 200000 bytes. Any other format takes 2 bytes per pixel, so 4 x 2 gives
    // 16.
    std::uint32_t FrameBytes() const { return FFourCC == V4L2_PIX_FMT_MJPEG ? 200000 : FWidth * FHeight * 2; }

    const TFakeFormat* Find(const TFakeNode& ANode, std::uint32_t AFourCC) const
    {
        for (const TFakeFormat& Format : ANode.Formats)
            if (Format.FourCC == AFourCC)
                return &Format;
        return nullptr;
    }

    int EnumSizes(const TFakeNode& ANode, v4l2_frmsizeenum& ASize)
    {
        const TFakeFormat* Format = Find(ANode, ASize.pixel_format);
        if (!Format)
            return -EINVAL;
        // A stepwise size answers only index 0. Index 1 ends the enumeration.
        if (Format->Stepwise) {
            if (ASize.index > 0)
                return -EINVAL;
            ASize.type = V4L2_FRMSIZE_TYPE_STEPWISE;
            ASize.stepwise = Format->Range;
            return 0;
        }
        if (ASize.index >= Format->Sizes.size())
            return -EINVAL;
        ASize.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        ASize.discrete = {Format->Sizes[ASize.index].first, Format->Sizes[ASize.index].second};
        return 0;
    }

    int EnumIntervals(const TFakeNode& ANode, v4l2_frmivalenum& AInterval)
    {
        const TFakeFormat* Format = Find(ANode, AInterval.pixel_format);
        if (!Format || AInterval.index >= (Format->StepwiseIntervals ? 1 : Format->Intervals.size()))
            return -EINVAL;
        if (Format->StepwiseIntervals) {
            AInterval.type = V4L2_FRMIVAL_TYPE_STEPWISE;
            // The range runs from Intervals[0] to Intervals[1] in steps of 1/1.
            AInterval.stepwise = {Format->Intervals[0], Format->Intervals[1], {1, 1}};
        } else {
            AInterval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
            AInterval.discrete = Format->Intervals[AInterval.index];
        }
        return 0;
    }

    int Dequeue(TFakeNode& ANode, v4l2_buffer& ABuffer)
    {
        // These checks come before the script, so an error state or broken hardware fails every
        // DQBUF without consuming an event.
        if (ANode.Broken || FErrorState)
            return -EIO;
        // With nothing scripted or no buffer queued the call reports EAGAIN and keeps the script
        // intact.
        if (ANode.Script.empty() || FQueued.empty())
            return -EAGAIN;
        TFakeEvent Event = std::move(ANode.Script.front());
        ANode.Script.pop_front();
        switch (Event.Kind) {
        case TFakeEvent::feAgain:
            return -EAGAIN;
        case TFakeEvent::feIO:
            // Without ErrorStateSticks the next DQBUF simply plays the following event. With it,
            // DQBUF keeps failing until STREAMOFF.
            FErrorState = ANode.ErrorStateSticks;
            return -EIO;
        case TFakeEvent::feUnplug:
            FUnplugged = true;
            return -ENODEV;
        case TFakeEvent::feFrame:
            break;
        }
        // Buffers come back in the order they were queued.
        ABuffer.index = FQueued.front();
        FQueued.pop_front();
        std::vector<std::uint8_t>& Data = FBuffers[ABuffer.index];
        // Fresh frame bytes; an empty payload leaves what the buffer held (memcpy takes no null source).
        if (!Event.Payload.empty())
            std::memcpy(Data.data(), Event.Payload.data(), std::min(Event.Payload.size(), Data.size()));
        // The sequence starts at 0 and survives STREAMOFF, so the first frame is 1 and numbers
        // keep rising across restarts.
        FSequence += 1 + Event.SequenceGap;
        ABuffer.sequence = FSequence;
        // Whole frames are measured when dequeued, from the format S_FMT last set.
        ABuffer.bytesused = Event.BytesUsed == ~0u ? FrameBytes() : Event.BytesUsed;
        ABuffer.flags = Event.ErrorFlag ? V4L2_BUF_FLAG_ERROR : 0;
        return 0;
    }

    std::mutex FMutex;
    // Maps each open descriptor to its node's index in Nodes.
    std::map<int, std::size_t> FOpen;
    int FNextFd = 3;
    int FMaps = 0;
    std::vector<std::vector<std::uint8_t>> FBuffers;
    std::deque<std::uint32_t> FQueued;
    std::uint32_t FFourCC = 0, FWidth = 0, FHeight = 0;
    std::uint32_t FSequence = 0;
    bool FStreaming = false;
    bool FUnplugged = false;
    bool FErrorState = false;
};
