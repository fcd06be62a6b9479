#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

// Posted (wParam 0, lParam 0) to the first instance's main window once a later instance has left its
// arguments in the block.
const quint32 WM_ONEAPP_PARAMS = 1848;

// The single-instance block's bytes, the same in every instance: at offset 0 the first instance's main
// window (uint32, 0 until it exists), at offset 4 the arguments of the latest later instance as UTF-16LE
// text ending in a zero character. Every access stays inside Size bytes, whatever the block holds.
class TOneAppBlock {
public:
    static constexpr qsizetype Size = 8196;
    static constexpr qsizetype ParamTextOffset = 4;
    static constexpr qsizetype MaxParamChars = 4095;

    TOneAppBlock() = delete;

    static quint32 MainWindow(const void* ABlock);
    static void SetMainWindow(void* ABlock, quint32 AWindow);
    // Up to the first zero character, at most MaxParamChars + 1 characters.
    static QString ParamText(const void* ABlock);
    // At most MaxParamChars characters, then a zero character.
    static void SetParamText(void* ABlock, QStringView AText);

    // One argument a line, lines joined by CR LF, characters up to the blank trimmed at both ends.
    static QString ParamsToText(const QStringList& AParams);
    // The lines of a text, broken at CR LF, CR or LF; a final line break adds no empty line.
    static QStringList TextToParams(QStringView AText);
};

// The single-instance guard: the first instance owns the block named after the caller's name, a later
// instance hands its arguments over through it and ends.
class TQVOneApp {
public:
    TQVOneApp() = delete;

    // True when another instance already owns the block. When the block cannot be had, the process
    // ends at once with exit code 0, running no destructors, as a later instance would.
    static bool CheckInstance(const QString& AName);
    // Later instance: the program's arguments (without the program itself) into the block, then the
    // message to the first instance's main window. Nothing when that window does not exist yet.
    static void SendParams();
    static void SendParams(const QStringList& AParams);
    // First instance: the handed-over text becomes AStrings, one item per line; without a block
    // AStrings stays as it is.
    static void GetParams(QStringList& AStrings);
    // The X11 window id of the first instance's main window.
    static void SetMainWindow(quint32 AWindow);
};
