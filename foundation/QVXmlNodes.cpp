/*
 * Converts between XML text and values, and holds the names and values of elements and attributes
 * as raw, already-encoded UTF-8 bytes. XmlEncode and XmlDecode translate at the edges, so GetName
 * and GetValue decode on read and SetName and SetValue encode on write. FormatFloat and TFloatText
 * give numbers a fixed text form and read them back. Each setter first calls Touch, so an
 * arena-placed key dirties its arena before taking heap memory. Key lists look names up in their
 * encoded form, and TXmlNode's destructor frees deep subtrees iteratively.
 */
#include "QVXmlNodes.h"

#include "QVSystem.h"
#include "QVXmlArena.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

// This is the one exception the file throws for every malformed reference, bad code point or
// oversized length, whatever its message says.
EXmlException::EXmlException() : Exception(QStringLiteral(u"XML 标签不匹配")) {}

// ---------------------------------------------------------------------------------------------
// Escaping

namespace {

// Gives the bytes that XmlEncode replaces, with nullptr meaning the byte is copied as is. UTF-8
// lead and continuation bytes (0x80 and up) never match, so multi-byte characters pass through
// whole. Tab, LF and CR become numeric references, which XmlDecode turns back into the same
// characters.
const char* EntityFor(unsigned char AByte)
{
    switch (AByte) {
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    case '\t': return "&#x09;";
    case '\n': return "&#x0A;";
    case '\r': return "&#x0D;";
    default: return nullptr;
    }
}

// Only ASCII letters match regardless of case: OR-ing 0x20 folds 'L' (0x4C) to 'l' (0x6C). The
// letter-range test stops '@' (0x40) from matching '`' (0x60), whose folded values are equal.
bool SameTextAscii(QByteArrayView A, QByteArrayView B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype I = 0; I < A.size(); ++I) {
        unsigned char X = A[I], Y = B[I];
        if (X != Y && ((X | 0x20) != (Y | 0x20) || (X | 0x20) < 'a' || (X | 0x20) > 'z'))
            return false;
    }
    return true;
}

// ADigits is the reference text after '#': "x41" is read in base 16 and "65" in base 10, and both
// give 'A'. An empty value, a bare "x", a stray character or a value above 0x10FFFF throws.
void AppendCodePoint(QString& AResult, QByteArrayView ADigits)
{
    int Base = 10;
    if (!ADigits.isEmpty() && (ADigits[0] == 'x' || ADigits[0] == 'X')) {
        Base = 16;
        ADigits = ADigits.sliced(1);
    }
    quint32 Code = 0;
    const char* First = ADigits.data();
    const char* Last = First + ADigits.size();
    auto [Ptr, Err] = std::from_chars(First, Last, Code, Base);
    if (ADigits.isEmpty() || Err != std::errc() || Ptr != Last || Code > 0x10FFFF)
        throw EXmlException();
    if (Code == 0)
        return; // a NUL would end the text for every later conversion
    // Characters above the BMP need a surrogate pair, which fromUcs4 builds.
    if (Code > 0xFFFF) {
        const char32_t Wide = Code;
        AResult.append(QString::fromUcs4(&Wide, 1));
    } else {
        AResult.append(QChar(char16_t(Code)));
    }
}

} // namespace

// Works in two passes. The first sums the output length, and when that equals the input size
// nothing needs escaping and the UTF-8 is returned as it is. The second fills an exactly sized
// buffer: "a<b" measures 1+4+1 = 6 bytes and becomes "a&lt;b".
QByteArray XmlEncode(QStringView AText)
{
    const QByteArray Utf8 = WideToUtf8(AText);
    qsizetype Length = 0;
    for (unsigned char C : Utf8) {
        const char* Entity = EntityFor(C);
        Length += Entity ? qsizetype(std::strlen(Entity)) : 1;
    }
    if (Length == Utf8.size())
        return Utf8;
    QByteArray Result(Length, Qt::Uninitialized);
    char* Out = Result.data();
    for (unsigned char C : Utf8) {
        if (const char* Entity = EntityFor(C)) {
            const size_t N = std::strlen(Entity);
            std::memcpy(Out, Entity, N);
            Out += N;
        } else {
            *Out++ = char(C);
        }
    }
    return Result;
}

// Named references match case-insensitively, so "&LT;" also gives '<'. An unknown name such as
// "&nbsp;" is dropped, and the text resumes after its ';'. A '&' with no later ';' throws.
QString XmlDecode(QByteArrayView AText)
{
    qsizetype Amp = AText.indexOf('&');
    if (Amp < 0)
        return Utf8ToWide(AText);
    QString Result;
    qsizetype Pos = 0;
    while (Amp >= 0) {
        Result.append(Utf8ToWide(AText.sliced(Pos, Amp - Pos)));
        const qsizetype Semi = AText.indexOf(';', Amp + 1);
        if (Semi < 0)
            throw EXmlException();
        const QByteArrayView Ref = AText.sliced(Amp + 1, Semi - Amp - 1);
        if (!Ref.isEmpty() && Ref[0] == '#') {
            AppendCodePoint(Result, Ref.sliced(1));
        } else if (SameTextAscii(Ref, "lt")) {
            Result.append(u'<');
        } else if (SameTextAscii(Ref, "gt")) {
            Result.append(u'>');
        } else if (SameTextAscii(Ref, "amp")) {
            Result.append(u'&');
        } else if (SameTextAscii(Ref, "quot")) {
            Result.append(u'"');
        } else if (SameTextAscii(Ref, "apos")) {
            Result.append(u'\'');
        }
        Pos = Semi + 1;
        Amp = AText.indexOf('&', Pos);
    }
    Result.append(Utf8ToWide(AText.sliced(Pos)));
    return Result;
}

// ---------------------------------------------------------------------------------------------
// Float text

namespace {

// Room for the longest text: a sign, 15 digits, the separator and an exponent such as "E-308".
constexpr size_t MaxFloatText = 32;

// The general float text into AOut; gives its length. Board files hold millions of these, so it
// works on bytes: to_chars gives the same correctly rounded digits as printf's "%.14e" would.
size_t FormatFloat(double AValue, char* AOut)
{
    // Copies a fixed text without a terminator and returns its length; callers use that length,
    // never a NUL.
    auto Put = [AOut](const char* AText) {
        const size_t Length = std::strlen(AText);
        std::memcpy(AOut, AText, Length);
        return Length;
    };
    if (std::isnan(AValue))
        return Put("NAN");
    if (std::isinf(AValue))
        return Put(AValue < 0 ? "-INF" : "INF");
    if (AValue == 0)
        return Put("0");
    // 15 significant digits: [-]d.ddddddddddddde(+|-)xx
    char Sci[MaxFloatText];
    // Precision 14 gives one digit, '.', 14 digits, 'e', a sign and at least two exponent digits.
    // For example, 1234.5 becomes "1.23450000000000e+03".
    const char* const SciEnd =
        std::to_chars(Sci, Sci + sizeof Sci, AValue, std::chars_format::scientific, 14).ptr;
    const char* P = Sci;
    char* Out = AOut;
    if (*P == '-')
        *Out++ = *P++;
    // Gathers the 15 significant digits around the '.' at P[1] and trims trailing zeros:
    // "1.23450000000000" leaves "12345", with NDigits 5.
    char Digits[15];
    Digits[0] = P[0];
    std::memcpy(Digits + 1, P + 2, 14);
    int NDigits = 15;
    while (NDigits > 1 && Digits[NDigits - 1] == '0')
        --NDigits;
    // 1 + 1 + 14 + 1 = 17 characters, which leaves P on the exponent sign that to_chars always
    // writes.
    P += 17; // past the digits and the 'e'
    const bool NegativeExponent = *P++ == '-';
    int Exponent = 0;
    std::from_chars(P, SciEnd, Exponent);
    if (NegativeExponent)
        Exponent = -Exponent;

    // Exponents from -4 to 14 print in fixed notation and others as mantissa, 'E' and exponent,
    // with no '+' and no leading zeros. 1234.5 has Exponent 3 and IntDigits 4, giving "1234" then
    // ".5". 0.00012 has Exponent -4, giving "0." + "000" + "12". 1.5e-7 becomes "1.5E-7" and 1e20
    // becomes "1E20".
    if (Exponent >= -4 && Exponent < 15) {
        if (Exponent < 0) {
            *Out++ = '0';
            *Out++ = '.';
            Out = std::fill_n(Out, -Exponent - 1, '0');
            Out = std::copy_n(Digits, NDigits, Out);
        } else {
            const int IntDigits = Exponent + 1;
            for (int I = 0; I < IntDigits; ++I)
                *Out++ = I < NDigits ? Digits[I] : '0';
            if (NDigits > IntDigits) {
                *Out++ = '.';
                Out = std::copy_n(Digits + IntDigits, NDigits - IntDigits, Out);
            }
        }
    } else {
        *Out++ = Digits[0];
        if (NDigits > 1) {
            *Out++ = '.';
            Out = std::copy_n(Digits + 1, NDigits - 1, Out);
        }
        *Out++ = 'E';
        if (Exponent < 0)
            *Out++ = '-';
        Out = std::to_chars(Out, AOut + MaxFloatText, std::abs(Exponent)).ptr;
    }
    return size_t(Out - AOut);
}

inline bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// The blanks that QString::trimmed drops, as far as they are ASCII.
inline bool IsBlank(char C)
{
    // Accepts ' ' and 0x09 to 0x0D, that is tab, LF, VT, FF and CR.
    return C == ' ' || (C >= '\t' && C <= '\r');
}

// A number's text in the form from_chars reads: the bytes themselves where they fit, else a copy with
// the leading '+' dropped and the separator turned into '.'.
class TFloatText {
public:
    // Optional sign, digits, one separator ('.' or ','), digits, optional exponent after E; blanks
    // around it. False when the bytes are no such number.
    bool Scan(const char* P, const char* End)
    {
        // Accepts forms such as " -1,5E3 ", ".5" and "5.", since the digits before and after the
        // separator count together. It rejects a lone ".", a "1E" with no exponent digits, and
        // anything left over, such as "0x1F" or "INF".
        while (P < End && IsBlank(*P))
            ++P;
        while (End > P && IsBlank(End[-1]))
            --End;
        const char* Start = P;
        if (P < End && (*P == '+' || *P == '-'))
            ++P;
        const char* Comma = nullptr;
        int Mantissa = 0;
        for (; P < End && IsDigit(*P); ++P)
            ++Mantissa;
        if (P < End && (*P == '.' || *P == ',')) {
            if (*P == ',')
                Comma = P;
            for (++P; P < End && IsDigit(*P); ++P)
                ++Mantissa;
        }
        if (Mantissa == 0)
            return false;
        if (P < End && (*P == 'e' || *P == 'E')) {
            ++P;
            if (P < End && (*P == '+' || *P == '-'))
                ++P;
            int ExponentDigits = 0;
            for (; P < End && IsDigit(*P); ++P)
                ++ExponentDigits;
            if (ExponentDigits == 0)
                return false;
        }
        if (P != End)
            return false;
        // from_chars takes no leading '+'. Without a comma, FBegin points into the caller's bytes,
        // so they must outlive this object.
        if (*Start == '+')
            ++Start;
        FBegin = Start;
        FEnd = End;
        if (Comma) {
            // Each TFloatText here scans once, so FCopy starts empty and Comma - Start indexes the
            // separator within the copy.
            FCopy.append(Start, End - Start);
            FCopy[Comma - Start] = '.';
            FBegin = FCopy.constData();
            FEnd = FBegin + FCopy.size();
        }
        return true;
    }

    // Succeeds only when from_chars consumes the whole scanned text; a value out of range fails.
    // AValue is written only on success.
    template <typename T> bool Read(T& AValue) const
    {
        T Value;
        const auto [Ptr, Err] = std::from_chars(FBegin, FEnd, Value);
        if (Err != std::errc() || Ptr != FEnd)
            return false;
        AValue = Value;
        return true;
    }

private:
    const char* FBegin = nullptr;
    const char* FEnd = nullptr;
    QVarLengthArray<char, 64> FCopy;
};

bool ReadFloat(const TFloatText& AText, double& AValue)
{
    return AText.Read(AValue);
}

// The nearest float. Beyond the float range the value would turn infinite and could not be read back
// once saved, so it counts as no number; the largest float itself, written with 15 digits, lies just
// above its exact value and still rounds to it.
bool ReadFloat(const TFloatText& AText, float& AValue)
{
    // A text read as double first turns into a float by rounding; only an infinite result needs
    // the second, direct read.
    double Value;
    if (!AText.Read(Value))
        return false;
    const float Single = float(Value);
    if (!std::isinf(Single)) {
        AValue = Single;
        return true;
    }
    // The double may lie on the halfway point to infinity while the text lies below it: ask the text.
    return AText.Read(AValue);
}

template <typename T> bool ReadFloatBytes(QByteArrayView ABytes, T& AValue)
{
    TFloatText Text;
    return Text.Scan(ABytes.data(), ABytes.data() + ABytes.size()) && ReadFloat(Text, AValue);
}

template <typename T> bool ReadFloatText(QStringView AText, T& AValue)
{
    // trimmed() drops Unicode blanks too, so a number wrapped in no-break spaces still reads. Any
    // non-ASCII character left inside rejects it.
    AText = AText.trimmed();
    QVarLengthArray<char, 64> Bytes(AText.size());
    for (qsizetype I = 0; I < AText.size(); ++I) {
        const char16_t C = AText[I].unicode();
        if (C >= 0x80)
            return false; // the number's form is ASCII only
        Bytes[I] = char(C);
    }
    return ReadFloatBytes(QByteArrayView(Bytes.data(), Bytes.size()), AValue);
}

} // namespace

// FormatFloat writes at most MaxFloatText bytes into Text.
QByteArray FloatToXmlText(double AValue)
{
    char Text[MaxFloatText];
    return QByteArray(Text, qsizetype(FormatFloat(AValue, Text)));
}

bool TryXmlTextToFloat(QStringView AText, double& AValue)
{
    return ReadFloatText(AText, AValue);
}

bool TryXmlTextToFloat(QStringView AText, float& AValue)
{
    return ReadFloatText(AText, AValue);
}

// ---------------------------------------------------------------------------------------------
// Keys

namespace {

// Lengths are kept in 32 bits, so a negative size or one above 0xFFFFFFFF throws instead of being
// truncated.
quint32 CheckedLength(qsizetype ALength)
{
    if (ALength < 0 || quint64(ALength) > 0xFFFFFFFFu)
        throw EXmlException();
    return quint32(ALength);
}

} // namespace

void TXmlKey::FreeOwned(TBytes AWhich)
{
    // Assign takes its copies from malloc, and this free pairs with it. The slot ends empty and
    // not owned.
    std::free(const_cast<char*>(FData[AWhich]));
    FData[AWhich] = nullptr;
    FLength[AWhich] = 0;
    FOwned[AWhich] = false;
}

void TXmlKey::RaiseTooLong()
{
    throw EXmlException();
}

void TXmlKey::Assign(TBytes AWhich, QByteArrayView ABytes)
{
    // The copy is made before Release, so a failed length check or malloc throws with the key's
    // current bytes in place, and ABytes stays readable even when it views those bytes. Empty
    // input stores nullptr with length 0 and is not owned.
    const quint32 Length = CheckedLength(ABytes.size());
    char* Copy = nullptr;
    if (Length) {
        Copy = static_cast<char*>(std::malloc(Length));
        if (!Copy)
            throw std::bad_alloc();
        std::memcpy(Copy, ABytes.data(), Length);
    }
    Release(AWhich);
    FData[AWhich] = Copy;
    FLength[AWhich] = Length;
    FOwned[AWhich] = Copy != nullptr;
}

void TXmlKey::Touch()
{
    // A key placed by TXmlArena::New has FInArena set. Marking the arena dirty makes its tree be
    // freed element by element, so the heap copy that follows is released too.
    if (FInArena)
        TXmlArena::MarkDirty(this);
}

void TXmlKey::SetRawName(QByteArrayView AName)
{
    Touch();
    Assign(NameBytes, AName);
}

void TXmlKey::SetRawValue(QByteArrayView AValue)
{
    Touch();
    Assign(ValueBytes, AValue);
}

QString TXmlKey::GetName() const
{
    return XmlDecode(Name());
}

void TXmlKey::SetName(QStringView AName)
{
    SetRawName(XmlEncode(AName));
}

QString TXmlKey::GetValue() const
{
    // CDATA values carry no references, so only the UTF-8 conversion applies.
    return IsCData ? Utf8ToWide(Value()) : XmlDecode(Value());
}

void TXmlKey::SetValue(const QString& AValue)
{
    SetRawValue(IsCData ? WideToUtf8(AValue) : XmlEncode(AValue));
}

void TXmlKey::SetValue(qint64 AValue)
{
    // Number text needs no escaping and is stored as plain character data, never as CDATA.
    SetRawValue(QByteArray::number(AValue));
    IsCData = false;
}

void TXmlKey::SetValue(double AValue)
{
    char Text[MaxFloatText];
    SetRawValue(QByteArrayView(Text, qsizetype(FormatFloat(AValue, Text))));
    IsCData = false;
}

namespace {

template <typename T> bool KeyFloat(const TXmlKey& AKey, T& AValue)
{
    // Tries the raw bytes first, with no decoding. Only a value holding '&', NUL or non-ASCII
    // bytes is decoded and read again: "&#x31;.5" decodes to "1.5". Plain bytes that failed would
    // decode to the same text, so their failure is final.
    const QByteArrayView Raw = AKey.Value();
    if (ReadFloatBytes(Raw, AValue))
        return true;
    // References, a NUL and blanks beyond ASCII read the same only once decoded.
    const bool Plain = std::none_of(Raw.begin(), Raw.end(), [](char C) { return C == '&' || C == 0 || uchar(C) >= 0x80; });
    return !Plain && ReadFloatText(AKey.GetValue(), AValue);
}

} // namespace

bool TXmlKey::TryGetFloat(double& AValue) const
{
    return KeyFloat(*this, AValue);
}

bool TXmlKey::TryGetFloat(float& AValue) const
{
    return KeyFloat(*this, AValue);
}

void TXmlKey::Free(TXmlKey* AKey)
{
    if (!AKey)
        return;
    // Arena keys only run their destructor, since their memory belongs to the arena's blocks;
    // others are deleted. FIsNode picks the type to destroy as, and null is ignored.
    if (AKey->FInArena) {
        if (AKey->FIsNode)
            static_cast<TXmlNode*>(AKey)->~TXmlNode();
        else
            static_cast<TXmlAttribute*>(AKey)->~TXmlAttribute();
    } else if (AKey->FIsNode) {
        delete static_cast<TXmlNode*>(AKey);
    } else {
        delete static_cast<TXmlAttribute*>(AKey);
    }
}

// ---------------------------------------------------------------------------------------------
// Key lists

TXmlKeyList::~TXmlKeyList()
{
    Clear();
}

void TXmlKeyList::Clear()
{
    // The array is freed only when it is not arena storage. Resetting the counts lets Add start
    // again from capacity 4.
    for (int I = 0; I < FCount; ++I)
        TXmlKey::Free(FItems[I]);
    if (!FArenaStorage)
        std::free(FItems);
    FItems = nullptr;
    FCount = 0;
    FCapacity = 0;
    FArenaStorage = 0;
}

void TXmlKeyList::RaiseIndexError(int AIndex)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

int TXmlKeyList::Add(TXmlKey* AKey)
{
    // Capacity grows 4, 8, 16 and onward, and refuses 2^30 entries. An arena list dirties its
    // arena before taking heap memory. An arena-held old array is only abandoned, never freed, and
    // the new index is returned.
    if (quint32(FCount) == FCapacity) {
        if (FInArenaKey)
            TXmlArena::MarkDirty(this);
        const quint32 NewCapacity = FCapacity < 4 ? 4 : FCapacity * 2;
        if (NewCapacity >= (1u << 30))
            throw std::bad_alloc();
        auto** NewItems = static_cast<TXmlKey**>(std::malloc(sizeof(TXmlKey*) * NewCapacity));
        if (!NewItems)
            throw std::bad_alloc();
        if (FCount)
            std::memcpy(NewItems, FItems, sizeof(TXmlKey*) * size_t(FCount));
        if (!FArenaStorage)
            std::free(FItems);
        FItems = NewItems;
        FCapacity = NewCapacity;
        FArenaStorage = 0;
    }
    FItems[FCount] = AKey;
    return FCount++;
}

int TXmlKeyList::IndexOfEncoded(QByteArrayView AEncodedName) const
{
    // Compares in encoded form, with ASCII letters ignoring case; among duplicates the first one
    // wins.
    for (int I = 0; I < FCount; ++I)
        if (SameTextAscii(FItems[I]->Name(), AEncodedName))
            return I;
    return -1;
}

int TXmlKeyList::IndexOfName(QStringView AName) const
{
    // Plain ASCII names encode to themselves; skip the conversion for them.
    bool Plain = AName.size() <= 64;
    // Fast path: up to 64 characters, no NUL, all ASCII and none that XmlEncode escapes. These are
    // the same as their encoded bytes and are copied straight into Buf.
    char Buf[64];
    for (qsizetype I = 0; Plain && I < AName.size(); ++I) {
        const char16_t C = AName[I].unicode();
        if (C == 0 || C >= 0x80 || EntityFor(static_cast<unsigned char>(C)))
            Plain = false;
        else
            Buf[I] = char(C);
    }
    if (Plain)
        return IndexOfEncoded(QByteArrayView(Buf, AName.size()));
    return IndexOfEncoded(XmlEncode(AName));
}

TXmlKey* TXmlKeyList::FindByName(QStringView AName) const
{
    const int Index = IndexOfName(AName);
    return Index < 0 ? nullptr : FItems[Index];
}

TXmlAttribute* TXmlAttributeList::FindOrAdd(QStringView AName)
{
    // Finds the name regardless of ASCII case, or else appends a new heap attribute that is not in
    // the arena.
    if (TXmlAttribute* Found = FindByName(AName))
        return Found;
    auto* Attr = new TXmlAttribute;
    Attr->SetName(AName);
    Add(Attr);
    return Attr;
}

TXmlNode* TXmlNodeList::FindOrAdd(QStringView AName, TXmlNode* AParent)
{
    // Same as the attribute form, but the new node is given AParent.
    if (TXmlNode* Found = FindByName(AName))
        return Found;
    auto* Node = new TXmlNode(AParent);
    Node->SetName(AName);
    Add(Node);
    return Node;
}

// ---------------------------------------------------------------------------------------------
// Elements

TXmlNode::~TXmlNode()
{
    // A leaf returns at once, which is also what each node freed below does.
    if (Nodes.FCount == 0)
        return;
    // Free the subtree without recursion so deep trees cannot exhaust the stack.
    std::vector<TXmlKey*> Pending;
    // FCount is zeroed before Clear, so Clear frees only the array while the children move to
    // Pending. Each popped node hands over its children before Free, so the stack depth stays
    // constant however deep the tree.
    auto TakeChildren = [&Pending](TXmlNodeList& AList) {
        Pending.insert(Pending.end(), AList.FItems, AList.FItems + AList.FCount);
        AList.FCount = 0;
        AList.Clear();
    };
    TakeChildren(Nodes);
    while (!Pending.empty()) {
        auto* Node = static_cast<TXmlNode*>(Pending.back());
        Pending.pop_back();
        if (Node->Nodes.FCount)
            TakeChildren(Node->Nodes);
        TXmlKey::Free(Node);
    }
}

// Always appends, even when a child of that name exists, unlike FindOrAdd.
TXmlNode* TXmlNode::AddNode(QStringView AName)
{
    auto* Node = new TXmlNode(this);
    Node->SetName(AName);
    Nodes.Add(Node);
    return Node;
}
