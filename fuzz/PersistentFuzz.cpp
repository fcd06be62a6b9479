#include "PersistentFixtures.h"
#include "QVExceptions.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* AWhat, const QByteArray& AText, const QByteArray& AThen = {})
{
    std::fprintf(stderr, "%s\n--- text:\n%s\n", AWhat, AText.constData());
    if (!AThen.isEmpty())
        std::fprintf(stderr, "--- then:\n%s\n", AThen.constData());
    std::abort();
}

QByteArray SaveToBytes(const TXmlBaseObject& AObject)
{
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    AObject.SaveToStream(&Buffer);
    return Buffer.data();
}

// The object's own saved text must always load.
void LoadOwn(TXmlBaseObject& AObject, const QByteArray& AText)
{
    try {
        AObject.LoadFromUtf8(AText);
    } catch (const Exception& E) {
        Fail("a saved object does not load", AText, E.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    TAllKinds Loaded;
    try {
        Loaded.LoadFromUtf8(QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize)));
    } catch (const Exception&) {
        return 0;
    }

    // The first save already rounds doubles to 15 digits and replaces unpaired surrogates, so the input
    // object itself need not compare equal; from the saved text on, nothing may change.
    const QByteArray First = SaveToBytes(Loaded);
    TAllKinds Second;
    LoadOwn(Second, First);
    const QByteArray SecondText = SaveToBytes(Second);
    if (SecondText != First)
        Fail("a reloaded object saves different text", First, SecondText);

    TAllKinds Third;
    LoadOwn(Third, SecondText);
    if (!Second.IsEqual(&Third) || !Third.IsEqual(&Second))
        Fail("a reloaded object is not equal to its source", SecondText);
    return 0;
}
