#include "FFmpegUtils.h"

#include "FFCodecLibs.h"

namespace {

// A thread's scaler context, freed with the thread.
struct TCachedScaler {
    SwsContext* Context = nullptr;
    const TFFCodecLibs* Libs = nullptr;
    ~TCachedScaler()
    {
        if (Context)
            Libs->FreeContext(Context);
    }
};

} // namespace

bool ConvertYuyvToBgr24(const std::uint8_t* ASource, std::uint8_t* ADestination, int AWidth, int AHeight,
                        int ASourceStride, int ADestinationStride)
{
    if (AWidth < 1 || AHeight < 1 || !ASource || !ADestination)
        return false;
    const TFFCodecLibs* Libs = TFFCodecLibs::Get();
    if (!Libs)
        return false;
    thread_local TCachedScaler Scaler;
    Scaler.Libs = Libs;
    Scaler.Context = Libs->GetCachedContext(Scaler.Context, AWidth, AHeight, AV_PIX_FMT_YUYV422, AWidth, AHeight,
                                            AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!Scaler.Context)
        return false;
    const std::uint8_t* const Source[4] = {ASource, nullptr, nullptr, nullptr};
    const int SourceStride[4] = {ASourceStride > 0 ? ASourceStride : 2 * AWidth, 0, 0, 0};
    std::uint8_t* const Destination[4] = {ADestination, nullptr, nullptr, nullptr};
    const int DestinationStride[4] = {ADestinationStride > 0 ? ADestinationStride : 3 * AWidth, 0, 0, 0};
    return Libs->Scale(Scaler.Context, Source, SourceStride, 0, AHeight, Destination, DestinationStride) == AHeight;
}
