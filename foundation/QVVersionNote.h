#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The version block of our executables: the binary layout of a Windows version resource (fixed file
// info, one string table under its translation, the translation pair), carried in an ELF note.
namespace QVVersionNote {

inline constexpr char OwnerName[] = "Velora";
inline constexpr std::uint32_t NoteType = 1;
inline constexpr std::uint32_t FixedSignature = 0xFEEF04BD;
inline constexpr std::uint32_t FixedStructVersion = 0x00010000;
inline constexpr std::size_t FixedInfoSize = 52;
inline constexpr std::uint16_t Language = 0x0804; // Chinese (PRC)
inline constexpr std::uint16_t CodePage = 0x04B0; // UTF-16
inline constexpr char16_t TranslationKey[] = u"080404B0";

// Missing version parts are 0, so a three-part project version works too.
struct TVersionNumbers {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;
};

struct TVersionTexts {
    const char16_t* FileDescription;
    const char16_t* InternalName;
    const char16_t* OriginalFileName;
    const char16_t* ProductName;
};

inline constexpr std::size_t MaxBlockSize = 2048;

struct TBlock {
    std::array<std::uint8_t, MaxBlockSize> Bytes{};
    std::size_t Length = 0;
};

// Writes the block at compile time; every length word is patched when its node ends.
class TBlockWriter {
public:
    constexpr void Word(std::uint16_t AValue)
    {
        FBlock.Bytes[FBlock.Length++] = std::uint8_t(AValue);
        FBlock.Bytes[FBlock.Length++] = std::uint8_t(AValue >> 8);
    }
    constexpr void DWord(std::uint32_t AValue)
    {
        Word(std::uint16_t(AValue));
        Word(std::uint16_t(AValue >> 16));
    }
    constexpr void Text(const char16_t* AText)
    {
        while (*AText)
            Word(*AText++);
        Word(0);
    }
    constexpr void Align()
    {
        while (FBlock.Length % 4)
            FBlock.Bytes[FBlock.Length++] = 0;
    }
    // Node head: length (patched by EndNode), value length, type (1 text, 0 binary), key.
    constexpr std::size_t BeginNode(const char16_t* AKey, std::uint16_t AValueLength, std::uint16_t AType)
    {
        Align();
        const std::size_t Start = FBlock.Length;
        Word(0);
        Word(AValueLength);
        Word(AType);
        Text(AKey);
        Align();
        return Start;
    }
    // The length leaves out the padding after the node, as the resource format has it.
    constexpr void EndNode(std::size_t AStart)
    {
        const std::size_t Length = FBlock.Length - AStart;
        FBlock.Bytes[AStart] = std::uint8_t(Length);
        FBlock.Bytes[AStart + 1] = std::uint8_t(Length >> 8);
    }
    constexpr void StringValue(const char16_t* AKey, const char16_t* AValue)
    {
        std::uint16_t Chars = 1;
        for (const char16_t* P = AValue; *P; ++P)
            ++Chars;
        const std::size_t Start = BeginNode(AKey, Chars, 1);
        Text(AValue);
        EndNode(Start);
    }
    constexpr TBlock Result() const { return FBlock; }

private:
    TBlock FBlock;
};

constexpr void AppendNumber(char16_t*& AOut, std::uint16_t AValue)
{
    char16_t Digits[5] = {};
    int Count = 0;
    do {
        Digits[Count++] = char16_t(u'0' + AValue % 10);
        AValue /= 10;
    } while (AValue);
    while (Count)
        *AOut++ = Digits[--Count];
}

struct TVersionText {
    char16_t Chars[24] = {};
};

constexpr TVersionText VersionText(const TVersionNumbers& AVersion)
{
    TVersionText Result;
    char16_t* Out = Result.Chars;
    const std::uint16_t Parts[] = {AVersion.Major, AVersion.Minor, AVersion.Release, AVersion.Build};
    for (int I = 0; I < 4; ++I) {
        if (I)
            *Out++ = u'.';
        AppendNumber(Out, Parts[I]);
    }
    return Result;
}

constexpr TBlock BuildBlock(const TVersionNumbers& AVersion, const TVersionTexts& ATexts)
{
    const std::uint32_t VersionMS = std::uint32_t(AVersion.Major) << 16 | AVersion.Minor;
    const std::uint32_t VersionLS = std::uint32_t(AVersion.Release) << 16 | AVersion.Build;
    const TVersionText Version = VersionText(AVersion);
    TBlockWriter Writer;
    const std::size_t Root = Writer.BeginNode(u"VS_VERSION_INFO", FixedInfoSize, 0);
    Writer.DWord(FixedSignature);
    Writer.DWord(FixedStructVersion);
    Writer.DWord(VersionMS);
    Writer.DWord(VersionLS);
    Writer.DWord(VersionMS);
    Writer.DWord(VersionLS);
    Writer.DWord(0x3F); // flags mask
    Writer.DWord(0);    // flags
    Writer.DWord(0);    // operating system: none of the platform's values applies
    Writer.DWord(1);    // file type: application
    Writer.DWord(0);    // subtype
    Writer.DWord(0);    // date, high: builds stay reproducible without one
    Writer.DWord(0);    // date, low

    const std::size_t StringInfo = Writer.BeginNode(u"StringFileInfo", 0, 1);
    const std::size_t Table = Writer.BeginNode(TranslationKey, 0, 1);
    Writer.StringValue(u"FileDescription", ATexts.FileDescription);
    Writer.StringValue(u"FileVersion", Version.Chars);
    Writer.StringValue(u"InternalName", ATexts.InternalName);
    Writer.StringValue(u"OriginalFileName", ATexts.OriginalFileName);
    Writer.StringValue(u"ProductName", ATexts.ProductName);
    Writer.StringValue(u"ProductVersion", Version.Chars);
    Writer.EndNode(Table);
    Writer.EndNode(StringInfo);

    const std::size_t VarInfo = Writer.BeginNode(u"VarFileInfo", 0, 1);
    const std::size_t Translation = Writer.BeginNode(u"Translation", 4, 0);
    Writer.Word(Language);
    Writer.Word(CodePage);
    Writer.EndNode(Translation);
    Writer.EndNode(VarInfo);
    Writer.EndNode(Root);
    return Writer.Result();
}

constexpr std::size_t Align4(std::size_t AValue)
{
    return (AValue + 3) & ~std::size_t(3);
}

constexpr std::size_t NoteSize(const TBlock& ABlock)
{
    return 12 + Align4(sizeof OwnerName) + Align4(ABlock.Length);
}

// The ELF note: name size, descriptor size, type, then the owner name and the block, each padded to 4.
template <std::size_t Size> constexpr std::array<std::uint8_t, Size> MakeNote(const TBlock& ABlock)
{
    std::array<std::uint8_t, Size> Note{};
    const std::uint32_t Head[] = {std::uint32_t(sizeof OwnerName), std::uint32_t(ABlock.Length), NoteType};
    std::size_t At = 0;
    for (std::uint32_t Word : Head)
        for (int Shift = 0; Shift < 32; Shift += 8)
            Note[At++] = std::uint8_t(Word >> Shift);
    for (char C : OwnerName)
        Note[At++] = std::uint8_t(C);
    At = Align4(At);
    for (std::size_t I = 0; I < ABlock.Length; ++I)
        Note[At++] = ABlock.Bytes[I];
    return Note;
}

} // namespace QVVersionNote

// Embeds the version block in the executable that compiles this line (a static library would drop it).
// The section name makes the assembler give it the note type, so readelf -n shows it too. The version
// parts come last: QV_VERSION_NOTE(u"velora", u"velora", 1, 0, 0, 1).
#define QV_VERSION_NOTE(AName, AProduct, ...)                                                                \
    namespace {                                                                                              \
    constexpr QVVersionNote::TBlock QVVersionBlock = QVVersionNote::BuildBlock(                              \
        QVVersionNote::TVersionNumbers{__VA_ARGS__}, {AName, AName, AName, AProduct});                       \
    [[gnu::used, gnu::section(".note.velora.version")]] alignas(4) const auto QVVersionNoteBytes =           \
        QVVersionNote::MakeNote<QVVersionNote::NoteSize(QVVersionBlock)>(QVVersionBlock);                    \
    }
