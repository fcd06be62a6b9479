/*
 * Loads libavutil and libavcodec with dlopen on first use and looks up the decoding functions into
 * one static TFFCodecLibs. Get runs the load once under std::call_once. It returns the table only
 * if every lookup succeeded, and null otherwise. The first failure seen is kept in GLoadError, and
 * LoadError reports it. The handles are never closed, so the resolved pointers stay valid for the
 * life of the process.
 */
#include "FFCodecLibs.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// Only the first error is kept. A later Resolve on a null handle does not overwrite the dlerror
// text of the library that failed to open.
QString GLoadError;

// The libraries of the major versions whose headers we were built with.
void* OpenLibrary(const char* ABaseName, int AMajor)
{
    // The name is built as "libavutil.so.N", where N is the major version of the headers compiled
    // in, so only ABI-compatible builds are picked.
    const QByteArray Name = QByteArray(ABaseName) + ".so." + QByteArray::number(AMajor);
    void* Handle = dlopen(Name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle && GLoadError.isEmpty())
        GLoadError = QString::fromLocal8Bit(dlerror());
    return Handle;
}

template <typename T> bool Resolve(void* AHandle, const char* AName, T& AFunction)
{
    // With a null handle the function is set to null without calling dlsym.
    AFunction = AHandle ? reinterpret_cast<T>(dlsym(AHandle, AName)) : nullptr;
    if (!AFunction && GLoadError.isEmpty())
        GLoadError = QStringLiteral("%1 is missing").arg(QString::fromLatin1(AName));
    return AFunction != nullptr;
}

TFFCodecLibs* Load()
{
    void* AVUtil = OpenLibrary("libavutil", LIBAVUTIL_VERSION_MAJOR);
    void* AVCodec = OpenLibrary("libavcodec", LIBAVCODEC_VERSION_MAJOR);
    // Static so the returned pointer outlives Load. On failure it still holds whatever resolved,
    // but Load then hands out null.
    static TFFCodecLibs Libs;
    // Every lookup runs even after one fails, because &= does not short-circuit.
    bool Ok = Resolve(AVUtil, "av_frame_alloc", Libs.FrameAlloc);
    Ok &= Resolve(AVUtil, "av_frame_free", Libs.FrameFree);
    Ok &= Resolve(AVCodec, "avcodec_find_decoder", Libs.FindDecoder);
    Ok &= Resolve(AVCodec, "avcodec_alloc_context3", Libs.AllocContext);
    Ok &= Resolve(AVCodec, "avcodec_open2", Libs.Open);
    Ok &= Resolve(AVCodec, "avcodec_free_context", Libs.FreeCodecContext);
    Ok &= Resolve(AVCodec, "av_packet_alloc", Libs.PacketAlloc);
    Ok &= Resolve(AVCodec, "av_packet_free", Libs.PacketFree);
    Ok &= Resolve(AVCodec, "avcodec_send_packet", Libs.SendPacket);
    Ok &= Resolve(AVCodec, "avcodec_receive_frame", Libs.ReceiveFrame);
    return Ok ? &Libs : nullptr;
}

} // namespace

const TFFCodecLibs* TFFCodecLibs::Get()
{
    static std::once_flag Once;
    static const TFFCodecLibs* Libs = nullptr;
    std::call_once(Once, [] { Libs = Load(); });
    return Libs;
}

QString TFFCodecLibs::LoadError()
{
    // Forces the load first, so the error is set before it is read.
    Get();
    return GLoadError;
}
