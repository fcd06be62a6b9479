/*
 * Drives a slide show in the office. It finds the install folder and adds a pipe connection
 * setting to the user's profile, then starts the office with a matching --accept. It finds this
 * user's office processes that use the default profile through /proc, and picks their show or
 * editor window from the X11 client list. Commands go through a helper client made on first use.
 * Every answer passes through TakeState, which refreshes the cached show. The queries return what
 * is cached and ask again in the background, at most one request of each kind at a time.
 */
#include "OfficePresentation.h"

#include "AtomicFile.h"
#include "OfficeHelperClient.h"
#include "X11fn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char SettingName[] = "ooSetupConnectionURL";

// A folder counts as an install only when both the office binary and the slide show library are in
// it.
bool IsOfficeFolder(const QString& AFolder)
{
    return QFileInfo::exists(AFolder + "/soffice.bin") && QFileInfo::exists(AFolder + "/libslideshowlo.so");
}

} // namespace

TOfficePresentation::TOfficePresentation(QString AHelperPath, QString APipeName)
    : FHelperPath(std::move(AHelperPath)), FPipeName(std::move(APipeName))
{
    // By default the helper is the velora-office program beside this executable.
    if (FHelperPath.isEmpty())
        FHelperPath = QCoreApplication::applicationDirPath() + "/velora-office";
}

TOfficePresentation::~TOfficePresentation() = default;

QString TOfficePresentation::Connection() const
{
    return QStringLiteral("pipe,name=%1;urp;StarOffice.ComponentContext").arg(FPipeName);
}

TOfficeHelperClient& TOfficePresentation::Helper()
{
    if (!FHelper)
        FHelper = std::make_unique<TOfficeHelperClient>(
            FHelperPath, QStringList{QStringLiteral("pipe,name=%1;urp").arg(FPipeName)});
    return *FHelper;
}

QString TOfficePresentation::ProgramFolder()
{
    const QString Debian = QStringLiteral("/usr/lib/libreoffice/program");
    if (IsOfficeFolder(Debian))
        return Debian;
    // The office's own packages install into /opt/libreoffice<version>; the newest first.
    const QStringList Own = QDir("/opt").entryList({"libreoffice*"}, QDir::Dirs, QDir::Name | QDir::Reversed);
    for (const QString& Folder : Own) {
        if (IsOfficeFolder("/opt/" + Folder + "/program"))
            return "/opt/" + Folder + "/program";
    }
    return {};
}

QString TOfficePresentation::ProfileFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/libreoffice/4");
}

QString TOfficePresentation::ProcessProfileFolder(qint64 APid)
{
    QFile Environment(QStringLiteral("/proc/%1/environ").arg(APid));
    QFile CommandLine(QStringLiteral("/proc/%1/cmdline").arg(APid));
    // Both files fail to open for a process that has ended or that belongs to another user, and
    // the result is then empty.
    if (!Environment.open(QIODevice::ReadOnly) || !CommandLine.open(QIODevice::ReadOnly))
        return {};
    // The office's own rule: XDG_CONFIG_HOME when set, else ~/.config.
    QString Home, ConfigHome;
    for (const QByteArray& Entry : Environment.readAll().split('\0')) {
        if (Entry.startsWith("HOME="))
            Home = QString::fromLocal8Bit(Entry.mid(5));
        else if (Entry.startsWith("XDG_CONFIG_HOME="))
            ConfigHome = QString::fromLocal8Bit(Entry.mid(16));
    }
    if (ConfigHome.isEmpty())
        ConfigHome = Home + "/.config";
    const QByteArray Option = "-env:UserInstallation=";
    for (const QByteArray& Argument : CommandLine.readAll().split('\0')) {
        if (!Argument.startsWith(Option))
            continue;
        QString Value = QString::fromLocal8Bit(Argument.mid(Option.size()));
        Value.replace(QLatin1String("$SYSUSERCONFIG"), QUrl::fromLocalFile(ConfigHome).toString());
        return QDir::cleanPath(QUrl(Value).toLocalFile());
    }
    // Without the option, the process uses the default profile, which is the same folder
    // ProfileFolder names when both see the same config home.
    return QDir::cleanPath(ConfigHome + "/libreoffice/4");
}

QList<qint64> TOfficePresentation::OfficeProcesses()
{
    // Asked on the main thread, also while a show is watched: each process costs one small read of its
    // name, and only the office's own are looked at further.
    QList<qint64> Result;
    DIR* Processes = opendir("/proc");
    if (!Processes)
        return Result;
    const uid_t Uid = getuid();
    QString Profile;
    while (const dirent* Entry = readdir(Processes)) {
        char* End = nullptr;
        const long long Pid = std::strtoll(Entry->d_name, &End, 10);
        // Only all-digit entries are processes; "self", or a name with trailing letters, leaves
        // End past a non-digit.
        if (Pid <= 0 || *End != '\0')
            continue;
        const QByteArray Folder = QByteArray("/proc/") + Entry->d_name;
        const int Comm = open((Folder + "/comm").constData(), O_RDONLY | O_CLOEXEC);
        if (Comm < 0)
            continue;
        // The zeroed buffer and the read of one byte less keep the name terminated; comm holds the
        // name followed by a newline.
        char Name[32] = {};
        const ssize_t Length = read(Comm, Name, sizeof Name - 1);
        close(Comm);
        struct stat Owner;
        // The owner of /proc/<pid> is the process's user, so only this user's offices are kept.
        if (Length <= 0 || std::strcmp(Name, "soffice.bin\n") != 0 || stat(Folder.constData(), &Owner) != 0 ||
            Owner.st_uid != Uid)
            continue;
        // The profile folder is looked up once, and only after the first office process has been
        // found.
        if (Profile.isEmpty())
            Profile = ProfileFolder();
        if (IsPresentationExecutable(WindowRules,
                                     QFile::symLinkTarget(QString::fromLatin1(Folder + "/exe"))) &&
            ProcessProfileFolder(Pid) == Profile)
            Result << Pid;
    }
    closedir(Processes);
    return Result;
}

QString TOfficePresentation::ProfileSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/libreoffice/4/user/registrymodifications.xcu";
}

bool TOfficePresentation::AddConnectionSetting(QByteArray& ASettings, const QString& AConnection)
{
    // Returns false with the settings unchanged when the setting is already present or when there
    // is no closing items tag.
    if (ASettings.contains(SettingName))
        return false;
    const qsizetype End = ASettings.lastIndexOf("</oor:items>");
    if (End < 0)
        return false;
    ASettings.insert(End,
                     QStringLiteral("<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"%1\" "
                                    "oor:op=\"fuse\"><value>%2</value></prop></item>\n")
                         .arg(QLatin1String(SettingName), AConnection.toHtmlEscaped())
                         .toUtf8());
    return true;
}

bool TOfficePresentation::EnsureProfileListens()
{
    QFile File(ProfileSettingsFile());
    // A profile that does not exist yet is made by the office's first start, which gets the argument.
    if (!File.open(QIODevice::ReadOnly))
        return false;
    QByteArray Settings = File.readAll();
    File.close();
    // When nothing was added, the answer is whether the setting was already there; a file without
    // the closing tag gives false.
    if (!AddConnectionSetting(Settings, Connection()))
        return Settings.contains(SettingName);
    QString Error;
    // The file is written, atomically, only while no office process of this profile is found;
    // otherwise this returns false and writes nothing.
    return OfficeProcesses().isEmpty() && TAtomicFile::Write(File.fileName(), Settings, Error);
}

bool TOfficePresentation::StartOffice(const QStringList& AArguments)
{
    const QString Folder = ProgramFolder();
    if (Folder.isEmpty())
        return false;
    // The result is ignored: the office starts either way, and --accept still opens the pipe for
    // this run.
    EnsureProfileListens();
    // A running office takes the arguments over from this start, the accept argument included.
    return QProcess::startDetached(Folder + "/soffice",
                                   QStringList{"--accept=" + Connection(), "--norestore"} + AArguments);
}

quint32 TOfficePresentation::PresentationWindow() const
{
    const QList<qint64> Offices = OfficeProcesses();
    // A show window anywhere in the list wins; otherwise the first editor window of an office
    // process is used.
    quint32 Editor = 0;
    for (const quint32 Window : TX11fn::ClientList()) {
        const TPresentationWindowKind Kind = FWindows.Kind(Window);
        if (Kind == pwkNone || !Offices.contains(TX11fn::WindowPid(Window)))
            continue;
        if (Kind == pwkShow)
            return Window;
        if (Editor == 0)
            Editor = Window;
    }
    return Editor;
}

void TOfficePresentation::TakeState(const QJsonObject& AAnswer)
{
    // A failure says nothing of the show but that it cannot be driven now.
    FHasShow = AAnswer["ok"].toBool() && AAnswer["show"].toBool();
    // Told of the show the answer is about: a show started since has not been seen drawn.
    FShowDrawn = FHasShow && AAnswer["drawn"].toBool();
    if (!FHasShow)
        return;
    const QString Mode = AAnswer["mode"].toString();
    // Any mode other than pen or eraser is taken as the arrow.
    FShow.Pointer = Mode == "pen" ? ppPen : Mode == "eraser" ? ppEraser : ppArrow;
    // Only the low 24 bits are kept; for example, 0xFF112233 becomes 0x112233.
    FShow.PenColor = quint32(AAnswer["colour"].toInteger()) & 0xFFFFFF;
    FShow.SlideIndex = AAnswer["slide"].toInt();
}

bool TOfficePresentation::Command(QJsonObject ARequest, int ATimeout)
{
    TOfficeHelperClient& Client = Helper();
    // False means nothing was sent. True means the request is queued, and its answer, failures
    // included, will reach TakeState.
    if (!Client.IsResponsive())
        return false;
    Client.Request(std::move(ARequest), ATimeout > 0 ? ATimeout : FTimeout,
                   [this](const QJsonObject& AAnswer) { TakeState(AAnswer); });
    return true;
}

bool TOfficePresentation::IsInstalled()
{
    return !ProgramFolder().isEmpty();
}

bool TOfficePresentation::IsRunning()
{
    if (OfficeProcesses().isEmpty()) {
        // With no office running, the profile is prepared so that the next start listens.
        EnsureProfileListens();
        return false;
    }
    // A Start Center or a text document is no presentation program to show a presentation in.
    return PresentationWindow() != 0;
}

bool TOfficePresentation::BringToFront()
{
    const quint32 Window = PresentationWindow();
    // With no office window, the office is started with the presentation program.
    if (Window == 0)
        return StartOffice({"--impress"});
    return TX11fn::ActivateWindow(Window);
}

bool TOfficePresentation::Open(const QString& AFileName)
{
    // What was told of the document before is not told of this one.
    FDocumentReady = false;
    // Read-only: a lock file left by a crash would otherwise raise a modal question that blocks the office.
    return StartOffice({"--view", AFileName});
}

void TOfficePresentation::Ask(const QString& ACommand, bool& AAsked, TAnswerFn AOnAnswer)
{
    // The flag, a member of this object, stops a second request of the same kind while one is in
    // flight; it is cleared when any answer comes.
    if (AAsked || !Helper().IsResponsive())
        return;
    AAsked = true;
    Helper().Request(QJsonObject{{"cmd", ACommand}}, FTimeout,
                     [this, &AAsked, OnAnswer = std::move(AOnAnswer)](const QJsonObject& AAnswer) {
                         AAsked = false;
                         if (OnAnswer)
                             OnAnswer(AAnswer);
                         // TakeState reads every answer, so an answer without "show" set to true,
                         // such as a failure, clears the cached show.
                         TakeState(AAnswer);
                     });
}

bool TOfficePresentation::IsDocumentReady()
{
    // The answer comes later; until then the last one stands.
    Ask("document", FDocumentAsked, [this](const QJsonObject& AAnswer) {
        FDocumentReady = AAnswer["ok"].toBool() && AAnswer["ready"].toBool();
    });
    return FDocumentReady;
}

bool TOfficePresentation::StartShow()
{
    // The helper answers once the show has drawn its first slide.
    return Command(QJsonObject{{"cmd", "start"}}, 2 * FTimeout);
}

bool TOfficePresentation::RestartShow()
{
    return Command(QJsonObject{{"cmd", "start"}, {"anew", true}}, 2 * FTimeout);
}

bool TOfficePresentation::IsShowDrawn()
{
    Ask("drawn", FDrawnAsked);
    // Returns what the last answer said while a new "drawn" question is out.
    return FHasShow && FShowDrawn;
}

bool TOfficePresentation::GetShow(TPresentationShow& AShow)
{
    // AShow is left untouched when no show is known.
    Ask("state", FStateAsked);
    if (FHasShow)
        AShow = FShow;
    return FHasShow;
}

bool TOfficePresentation::IsShowWindowShown()
{
    const quint32 Window = PresentationWindow();
    return FWindows.Kind(Window) == pwkShow && TX11fn::IsWindowVisible(Window);
}

bool TOfficePresentation::SetPointer(TPresentationPointer APointer)
{
    // APointer indexes this array, so it must be one of the three pointers, in the order the array
    // names them.
    static const char* const Commands[] = {"arrow", "pen", "eraser"};
    return Command(QJsonObject{{"cmd", Commands[APointer]}});
}

bool TOfficePresentation::SetPenColor(quint32 ARGB)
{
    // The colour is cut to 24 bits, as TakeState reads it back.
    return Command(QJsonObject{{"cmd", "colour"}, {"value", qint64(ARGB & 0xFFFFFF)}});
}

bool TOfficePresentation::GotoFirst()
{
    return Command(QJsonObject{{"cmd", "first"}});
}

bool TOfficePresentation::NextEffect()
{
    return Command(QJsonObject{{"cmd", "next"}});
}

bool TOfficePresentation::PreviousEffect()
{
    return Command(QJsonObject{{"cmd", "previous"}});
}
