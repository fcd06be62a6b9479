/*
 * Clamps the settings setters, supplies defaults, builds the settings tree's sections, keeps one
 * tree for the process, and reads the setup date from UIConfig.ini.
 */
#include "VeloraInfos.h"

#include "QVFilefn.h"
#include "QVIniReader.h"
#include "QVWinfn.h"
#include "Velorafn.h"

#include <algorithm>

void TGeneralSettings::SetToolBarAlphaValue(uchar AValue)
{
    // Raises low values to 30: 10 gives 30, 200 stays 200.
    FToolBarAlphaValue = std::max<uchar>(30, AValue);
}

int TGeneralSettings::GetActiveAlphaValue() const
{
    // The uchar is promoted to int, so nothing wraps: 30 gives 130, 200 gives 300, capped to 255.
    return std::min(FToolBarAlphaValue + 100, 255);
}

void TMouseSettings::SetDelay(int AValue)
{
    // For example 50 becomes 300 and 20000 becomes 10000.
    FDelay = std::clamp(AValue, MinDelay, MaxDelay);
}

void TMouseSettings::LoadDefaults()
{
    FDelay = 600;
    FMode = smmeDoublClick;
}

// Recordings are the user's own videos: a hidden data folder would keep them from the user's file manager.
TRecordSettings::TRecordSettings()
{
    // Empty when the system reports no videos folder.
    const QString Videos = TQVWinfn::UserFolderPath(QStandardPaths::MoviesLocation);
    FSavePath = Videos.isEmpty() ? TVelorafn::GetAppDataPath() + QStringLiteral("Records/")
                                 : Videos + QStringLiteral("velora/");
}

TSettingsInfo::TSettingsInfo()
    : FGeneralSettings(std::make_unique<TGeneralSettings>()),
      FRecordSettings(std::make_unique<TRecordSettings>()), FMouseSettings(std::make_unique<TMouseSettings>())
{
}

TAppInfo::TAppInfo()
    : FWBCanvasInfo(std::make_unique<TWBCanvasInfo>()),
      FFileSystemFrameInfo(std::make_unique<TFileSystemFrameInfo>()),
      FVideoCapInfo(std::make_unique<TVideoCapInfo>()), FSettingsInfo(std::make_unique<TSettingsInfo>())
{
}

TAppInfo& AppInfo()
{
    // A static unique_ptr frees the tree at exit.
    static const std::unique_ptr<TAppInfo> Instance = TBaseAppInfo::Create<TAppInfo>();
    return *Instance;
}

QString ReadSetupDate()
{
    const QString Folder = TQVFilefn::AppPath();
    // An empty program path gives an empty date instead of reading UIConfig.ini relative to the
    // working directory.
    return Folder.isEmpty() ? QString() : ReadSetupDate(Folder);
}

QString ReadSetupDate(const QString& AFolder)
{
    // AFolder is joined with no separator, so it must end in '/'.
    return TQVIniReader(AFolder + QStringLiteral("UIConfig.ini")).ReadString(u"Settings", u"SetupDate");
}
