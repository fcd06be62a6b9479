// The few libcurl functions the transfers use, looked up in the library when the first transfer needs
// them: libcurl and the TLS, Kerberos and LDAP libraries behind it cost every start of the program their
// loading, while most starts make no web request before the ring shows.

#include <curl/curl.h>

#include <cstdarg>
#include <dlfcn.h>
#include <mutex>

namespace {

struct TCurlFunctions {
    decltype(&curl_global_init) GlobalInit = nullptr;
    decltype(&curl_easy_init) EasyInit = nullptr;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&curl_easy_setopt) EasySetopt = nullptr;
    decltype(&curl_easy_getinfo) EasyGetinfo = nullptr;
    decltype(&curl_easy_perform) EasyPerform = nullptr;
    decltype(&curl_easy_strerror) EasyStrerror = nullptr;
    decltype(&curl_slist_append) SlistAppend = nullptr;
    decltype(&curl_slist_free_all) SlistFreeAll = nullptr;
};

template <typename T> bool Resolve(void* AHandle, const char* AName, T& AFunction)
{
    AFunction = reinterpret_cast<T>(dlsym(AHandle, AName));
    return AFunction != nullptr;
}

// Null when the library or one of its functions is missing: every call then fails as libcurl's own do.
const TCurlFunctions* Curl()
{
    static std::once_flag Once;
    static TCurlFunctions Functions;
    static const TCurlFunctions* Loaded = nullptr;
    std::call_once(Once, [] {
        void* Handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (Handle && Resolve(Handle, "curl_global_init", Functions.GlobalInit) &&
            Resolve(Handle, "curl_easy_init", Functions.EasyInit) &&
            Resolve(Handle, "curl_easy_cleanup", Functions.EasyCleanup) &&
            Resolve(Handle, "curl_easy_setopt", Functions.EasySetopt) &&
            Resolve(Handle, "curl_easy_getinfo", Functions.EasyGetinfo) &&
            Resolve(Handle, "curl_easy_perform", Functions.EasyPerform) &&
            Resolve(Handle, "curl_easy_strerror", Functions.EasyStrerror) &&
            Resolve(Handle, "curl_slist_append", Functions.SlistAppend) &&
            Resolve(Handle, "curl_slist_free_all", Functions.SlistFreeAll))
            Loaded = &Functions;
    });
    return Loaded;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long AFlags)
{
    return Curl() ? Curl()->GlobalInit(AFlags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init()
{
    return Curl() ? Curl()->EasyInit() : nullptr;
}

void curl_easy_cleanup(CURL* AHandle)
{
    if (Curl())
        Curl()->EasyCleanup(AHandle);
}

// libcurl's own prototypes end in an enum before the "...": its values fit an int, so the
// promotion clang warns about changes nothing on the ABIs we build for.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// The option's number says which type its one argument has.
CURLcode curl_easy_setopt(CURL* AHandle, CURLoption AOption, ...)
{
    if (!Curl())
        return CURLE_FAILED_INIT;
    va_list Arguments;
    va_start(Arguments, AOption);
    CURLcode Result;
    if (AOption < CURLOPTTYPE_OBJECTPOINT)
        Result = Curl()->EasySetopt(AHandle, AOption, va_arg(Arguments, long));
    else if (AOption < CURLOPTTYPE_FUNCTIONPOINT)
        Result = Curl()->EasySetopt(AHandle, AOption, va_arg(Arguments, void*));
    else if (AOption < CURLOPTTYPE_OFF_T)
        Result = Curl()->EasySetopt(AHandle, AOption, va_arg(Arguments, void (*)()));
    else if (AOption < CURLOPTTYPE_BLOB)
        Result = Curl()->EasySetopt(AHandle, AOption, va_arg(Arguments, curl_off_t));
    else
        Result = Curl()->EasySetopt(AHandle, AOption, va_arg(Arguments, void*));
    va_end(Arguments);
    return Result;
}

// Every kind of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL* AHandle, CURLINFO AInfo, ...)
{
    if (!Curl())
        return CURLE_FAILED_INIT;
    va_list Arguments;
    va_start(Arguments, AInfo);
    const CURLcode Result = Curl()->EasyGetinfo(AHandle, AInfo, va_arg(Arguments, void*));
    va_end(Arguments);
    return Result;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

CURLcode curl_easy_perform(CURL* AHandle)
{
    return Curl() ? Curl()->EasyPerform(AHandle) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode ACode)
{
    return Curl() ? Curl()->EasyStrerror(ACode) : "The HTTP library libcurl.so.4 cannot be loaded";
}

curl_slist* curl_slist_append(curl_slist* AList, const char* AText)
{
    return Curl() ? Curl()->SlistAppend(AList, AText) : nullptr;
}

void curl_slist_free_all(curl_slist* AList)
{
    if (Curl())
        Curl()->SlistFreeAll(AList);
}

} // extern "C"
