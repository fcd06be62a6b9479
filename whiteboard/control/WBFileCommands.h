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
    // Why an open failed, said after the open-failure message.
    static constexpr const char16_t* ResBoardDamaged = u"文件已损坏或不完整。";
    static constexpr const char16_t* ResBoardTooLarge = u"文件太大，超出了白板文件允许的大小。";
    static constexpr const char16_t* ResNotABoard = u"该文件不是白板文件。";
    static constexpr const char16_t* ResBoardUnreadable = u"无法读取该文件。";
    // Shown while a board takes long to write, or to read.
    static constexpr const char16_t* ResSavingBoard = u"正在保存白板文件，请稍候……";
    static constexpr const char16_t* ResOpeningBoard = u"正在打开白板文件，请稍候……";
    // A busy indication comes up when writing lasts longer than this.
    static constexpr int SavingShownAfterMs = 400;

    explicit TWBFileCommands(IWBFileHost* AHost) : FHost(AHost) {}

    // The remembered board file; empty until a board was opened or saved.
    const QString& FileName() const { return FFileName; }

    // Reads the board into a new document and hands it to the window, which shows its board as it was
    // until then. The reading runs on a worker as a save's writing does. On any failure the window keeps
    // its document and name, and the open-failure message names the file and says why; false then. While
    // another file command runs, nothing is opened and false returns. ARemember false leaves the
    // remembered name as it is.
    bool OpenFile(const QString& AFileName, bool ARemember = true);
    // Writes the window's document and remembers the name once it is written. Failures raise, the name
    // unchanged; so does a save while another file command runs (EInvalidOperation). The writing runs on
    // a worker while the windows keep painting; input waits until it is done, so that the document stays
    // as it is meanwhile.
    void SaveFile(const QString& AFileName);
    // Runs AWork on a worker thread and returns when it is done, passing on what it raised. Meanwhile the
    // main thread handles everything but user input, and a busy indication owned by AOwner, saying
    // ABusyText, shows once the work lasts longer than SavingShownAfterMs.
    static void RunAnswering(QWidget* AOwner, const std::function<void()>& AWork,
                             const char16_t* ABusyText = ResSavingBoard);
    static void RunAnswering(QWidget* AOwner, const QString& ABusyText, const std::function<void()>& AWork);
    // RunAnswering for the window's own long work (an open, a save, pictures being read), one at a time:
    // false, without running AWork, while another runs.
    bool RunExclusive(const std::function<void()>& AWork, const char16_t* ABusyText);
    // A file command or other long work of the window is running.
    bool Busy() const { return FBusy; }
    // Saves to the remembered file when it exists, else asks for a name; cancelling does nothing and gives
    // false, as does a save while another file command runs.
    bool Save();
    // Asks for a board file and opens it.
    void OpenDialog();

private:
    IWBFileHost* FHost;
    QString FFileName;
    bool FBusy = false;
};
