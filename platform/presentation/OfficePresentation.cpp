#include "OfficePresentation.h"

#include "AtomicFile.h"
#include "OfficeHelperClient.h"
#include "PresentationRules.h"
#include "X11fn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const char SettingName[] = "ooSetupConnectionURL";

bool IsOfficeFolder(const QString& AFolder)
{
    return QFileInfo::exists(AFolder + "/soffice.bin") && QFileInfo::exists(AFolder + "/libslideshowlo.so");
}

// The show in front of the editor; any window of the office when neither is there.
quint32 OfficeWindow()
{
    quint32 Editor = 0;
    for (const quint32 Window : TX11fn::ClientList()) {
        const TPresentationWindowKind Kind = ClassifyPresentationWindow(Window);
        if (Kind == pwkShow)
            return Window;
        if (Kind == pwkEditor && Editor == 0)
            Editor = Window;
        else if (Editor == 0 && IsPresentationExecutable(TX11fn::WindowExePath(Window)))
            Editor = Window;
    }
    return Editor;
}

} // namespace

TOfficePresentation::TOfficePresentation(QString AHelperPath, QString APipeName)
    : FHelperPath(std::move(AHelperPath)), FPipeName(std::move(APipeName))
{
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

QList<qint64> TOfficePresentation::OfficeProcesses()
{
    QList<qint64> Result;
    const uint Uid = getuid();
    for (const QFileInfo& Entry : QDir("/proc").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool IsPid = false;
        const qint64 Pid = Entry.fileName().toLongLong(&IsPid);
        if (!IsPid || Entry.ownerId() != Uid)
            continue;
        QFile Comm(Entry.filePath() + "/comm");
        if (!Comm.open(QIODevice::ReadOnly) || Comm.readAll().trimmed() != "soffice.bin")
            continue;
        if (IsPresentationExecutable(QFileInfo(Entry.filePath() + "/exe").symLinkTarget()))
            Result << Pid;
    }
    return Result;
}

QString TOfficePresentation::ProfileSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/libreoffice/4/user/registrymodifications.xcu";
}

bool TOfficePresentation::AddConnectionSetting(QByteArray& ASettings, const QString& AConnection)
{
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
    if (!AddConnectionSetting(Settings, Connection()))
        return Settings.contains(SettingName);
    QString Error;
    return OfficeProcesses().isEmpty() && TAtomicFile::Write(File.fileName(), Settings, Error);
}

bool TOfficePresentation::StartOffice(const QStringList& AArguments)
{
    const QString Folder = ProgramFolder();
    if (Folder.isEmpty())
        return false;
    EnsureProfileListens();
    // A running office takes the arguments over from this start, the accept argument included.
    return QProcess::startDetached(Folder + "/soffice",
                                   QStringList{"--accept=" + Connection(), "--norestore"} + AArguments);
}

bool TOfficePresentation::Command(const char* ACommand, int ATimeout)
{
    return Helper().Request(QJsonObject{{"cmd", ACommand}}, ATimeout)["ok"].toBool();
}

bool TOfficePresentation::IsInstalled()
{
    return !ProgramFolder().isEmpty();
}

bool TOfficePresentation::IsRunning()
{
    if (OfficeProcesses().isEmpty()) {
        EnsureProfileListens();
        return false;
    }
    return Command("state", FTimeout);
}

bool TOfficePresentation::BringToFront()
{
    if (OfficeProcesses().isEmpty())
        return StartOffice({});
    const quint32 Window = OfficeWindow();
    return Window != 0 && TX11fn::ActivateWindow(Window);
}

bool TOfficePresentation::Open(const QString& AFileName)
{
    // Read-only: a lock file left by a crash would otherwise raise a modal question that blocks the office.
    return StartOffice({"--view", AFileName});
}

bool TOfficePresentation::StartShow()
{
    return Command("start", FTimeout);
}

bool TOfficePresentation::GetShow(TPresentationShow& AShow)
{
    const QJsonObject Answer = Helper().Request(QJsonObject{{"cmd", "state"}}, FTimeout);
    if (!Answer["ok"].toBool() || !Answer["show"].toBool())
        return false;
    const QString Mode = Answer["mode"].toString();
    AShow.Pointer = Mode == "pen" ? ppPen : Mode == "eraser" ? ppEraser : ppArrow;
    AShow.PenColor = quint32(Answer["colour"].toInteger()) & 0xFFFFFF;
    AShow.SlideIndex = Answer["slide"].toInt();
    return true;
}

bool TOfficePresentation::SetPointer(TPresentationPointer APointer)
{
    static const char* const Commands[] = {"arrow", "pen", "eraser"};
    return Command(Commands[APointer], FTimeout);
}

bool TOfficePresentation::SetPenColor(quint32 ARGB)
{
    return Helper()
        .Request(QJsonObject{{"cmd", "colour"}, {"value", qint64(ARGB & 0xFFFFFF)}}, FTimeout)["ok"]
        .toBool();
}

bool TOfficePresentation::GotoFirst()
{
    return Command("first", FTimeout);
}

bool TOfficePresentation::NextEffect()
{
    return Command("next", FTimeout);
}

bool TOfficePresentation::PreviousEffect()
{
    return Command("previous", FTimeout);
}
