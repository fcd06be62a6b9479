#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TWBFile;

// What the board file commands need from the board window.
class IWBFileHost {
public:
    virtual ~IWBFileHost() = default;

    // The window that owns the file dialogs and the message box.
    virtual QWidget* FileOwnerWindow() = 0;
    // The open-failure message as the window holds it (it may be translated).
    virtual QString OpenFileFailureFmt() const = 0;
    // The document on show; the window keeps it.
    virtual const TWBFile* Document() const = 0;
    // Takes over an opened document: shows its page 0 (telling the page thumbnails also when page 0 was
    // on show already) and repaints.
    virtual void SetDocument(std::unique_ptr<TWBFile> ADocument) = 0;
};

// Opening and saving board files for a board window, which remembers the name of its board file.
class TWBFileCommands {
public:
    static constexpr const char16_t* OpenFilter = u"白板文件(*.bod)|*.bod|所有文件(*.*)|*.*";
    static constexpr const char16_t* SaveFilter = u"白板文件(*.bod)|*.bod";
    static constexpr const char16_t* DefaultExt = u"*.bod";
    // The open-failure message's default; %s stands for the file's path.
    static constexpr const char16_t* ResOpenFileFailureFmt = u"打开文件 %s 失败。";
    // Shown while a board takes long to write.
    static constexpr const char16_t* ResSavingBoard = u"正在保存白板文件，请稍候……";
    // A busy indication comes up when writing lasts longer than this.
    static constexpr int SavingShownAfterMs = 400;

    explicit TWBFileCommands(IWBFileHost* AHost) : FHost(AHost) {}

    // The remembered board file; empty until a board was opened or saved.
    const QString& FileName() const { return FFileName; }

    // Reads the board into a new document and hands it to the window. On any failure the window keeps its
    // document and name, and the open-failure message names the file; false then.
    bool OpenFile(const QString& AFileName);
    // Writes the window's document and remembers the name once it is written. Failures raise, the name
    // unchanged. The writing runs on a worker while the windows keep painting; input waits until it is
    // done, so that the document stays as it is meanwhile.
    void SaveFile(const QString& AFileName);
    // Runs AWork on a worker thread and returns when it is done, passing on what it raised. Meanwhile the
    // main thread handles everything but user input, and a busy indication owned by AOwner shows once
    // the work lasts longer than SavingShownAfterMs: ABusyText, by default ResSavingBoard.
    static void RunAnswering(QWidget* AOwner, const std::function<void()>& AWork);
    static void RunAnswering(QWidget* AOwner, const QString& ABusyText, const std::function<void()>& AWork);
    // Saves to the remembered file when it exists, else asks for a name; cancelling does nothing and gives
    // false.
    bool Save();
    // Asks for a board file and opens it.
    void OpenDialog();

private:
    IWBFileHost* FHost;
    QString FFileName;
};
