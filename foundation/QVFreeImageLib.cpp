/*
 * Looks FreeImage's functions up in the shared library once per process and hands out the
 * resulting table. Load fills each pointer by name and stops trying further names at the first one
 * that is missing. FI runs Load under a once flag, keeps its reason, and throws that same reason
 * on every call, so a failed load is never tried again.
 */
#include "QVFreeImageLib.h"

#include "QVExceptions.h"

#include <dlfcn.h>

#include <mutex>
#include <type_traits>

QString TQVFreeImageLib::Load(const char* ALibrary)
{
    void* Handle = dlopen(ALibrary, RTLD_NOW | RTLD_LOCAL);
    if (!Handle)
        return QString::fromLocal8Bit(dlerror());
    // Casts dlsym's result to the exact pointer type of the member it fills, so one lambda serves
    // every function.
    const auto Resolve = [Handle](const char* AName, auto& AFunction) {
        AFunction = reinterpret_cast<std::remove_reference_t<decltype(AFunction)>>(dlsym(Handle, AName));
        return AFunction != nullptr;
    };
    QString Missing;
#define QV_FREEIMAGE_RESOLVE(AName)                                                                         \
    if (Missing.isEmpty() && !Resolve("FreeImage_" #AName, AName))                                          \
        Missing = QStringLiteral("FreeImage_" #AName);
    QV_FREEIMAGE_FUNCTIONS(QV_FREEIMAGE_RESOLVE)
#undef QV_FREEIMAGE_RESOLVE
    if (Missing.isEmpty())
        return {};
    *this = {};
    dlclose(Handle);
    return QStringLiteral("%1 has no %2").arg(QString::fromLocal8Bit(ALibrary), Missing);
}

const TQVFreeImageLib& FI()
{
    static std::once_flag Once;
    static TQVFreeImageLib Functions;
    static QString Error;
    std::call_once(Once, [] { Error = Functions.Load(FreeImageLibraryName); });
    if (!Error.isEmpty())
        throw EFreeImageException(QStringLiteral("FreeImage: ") + Error);
    return Functions;
}
