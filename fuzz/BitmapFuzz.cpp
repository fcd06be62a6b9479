#include "QVBitmap.h"
#include "QVXmlUtils.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The picture element of a board file: the input is either the picture's bytes, which are written as
// hexadecimal the way the program writes them, or (first byte odd) the Data text as it stands in a file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    if (ASize == 0)
        return 0;
    const QByteArray Input(reinterpret_cast<const char*>(AData) + 1, qsizetype(ASize - 1));
    TXmlDocument Document;
    try {
        Document.LoadFromUtf8("<Graphic Format=\"PNG\"><Data>" + (AData[0] & 1 ? Input : Input.toHex()) +
                              "</Data></Graphic>");
    } catch (const EXmlException&) {
        return 0;
    }

    // Refused pictures, and text the XML layer decodes only on demand, end in these errors.
    TQVBitmap Bitmap;
    try {
        Bitmap.LoadFromNode(Document.Root());
    } catch (const EFreeImageException&) {
        return 0;
    } catch (const EXmlException&) {
        return 0;
    }
    if (Bitmap.IsEmpty())
        return 0;
    if (Bitmap.GetWidth() > TQVBitmap::MaxStoredSide || Bitmap.GetHeight() > TQVBitmap::MaxStoredSide) {
        std::fprintf(stderr, "a stored picture of %d x %d passed the caps\n", Bitmap.GetWidth(),
                     Bitmap.GetHeight());
        std::abort();
    }

    // Whatever loaded must come back from its own XML form at the same size.
    TXmlDocument Saved(u"Graphic");
    Bitmap.SaveToNode(Saved.Root());
    TQVBitmap Reloaded;
    Reloaded.LoadFromNode(Saved.Root());
    if (Reloaded.GetWidth() != Bitmap.GetWidth() || Reloaded.GetHeight() != Bitmap.GetHeight()) {
        std::fprintf(stderr, "a saved picture reloads as %d x %d instead of %d x %d\n", Reloaded.GetWidth(),
                     Reloaded.GetHeight(), Bitmap.GetWidth(), Bitmap.GetHeight());
        std::abort();
    }
    return 0;
}
