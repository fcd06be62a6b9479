#pragma once

// The program's settings tree (TAppInfo) and its sections: the local-files pane, the settings dialog's
// values, the document camera and the board's pens and page; and the setup date of UIConfig.ini.

#include "QVBaseAppInfo.h"

#include <memory>

// The local-files pane's filter.
class TFileSystemFrameInfo : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TFileSystemFrameInfo)
    Q_PROPERTY(TFileSystemFilterEnum Filter READ GetFilter WRITE SetFilter)

public:
    enum TFileSystemFilterEnum { fsfeOnlyPicFiles, fsfeAllFiles };
    Q_ENUM(TFileSystemFilterEnum)

    TFileSystemFilterEnum GetFilter() const { return FFilter; }
    void SetFilter(TFileSystemFilterEnum AValue) { FFilter = AValue; }

private:
    TFileSystemFilterEnum FFilter = fsfeOnlyPicFiles;
};

class TGeneralSettings : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TGeneralSettings)
    Q_PROPERTY(uchar ToolBarAlphaValue READ GetToolBarAlphaValue WRITE SetToolBarAlphaValue)

public:
    // The opacity of the ring and of every tool bar; below 30 they could no longer be found.
    uchar GetToolBarAlphaValue() const { return FToolBarAlphaValue; }
    void SetToolBarAlphaValue(uchar AValue);
    // The ring's opacity while the mouse is over it.
    int GetActiveAlphaValue() const;

private:
    uchar FToolBarAlphaValue = 30;
};

// The long-press mouse helper: how long the left button is held and what the press turns into.
class TMouseSettings : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TMouseSettings)
    Q_PROPERTY(int Delay READ GetDelay WRITE SetDelay)
    Q_PROPERTY(TSwitchMouseModeEnum Mode READ GetMode WRITE SetMode)

public:
    enum TSwitchMouseModeEnum { smmeSystemDefault, smmeDoublClick, smmeThreeClick, smmeRightClick };
    Q_ENUM(TSwitchMouseModeEnum)

    TMouseSettings() { LoadDefaults(); }
    void LoadDefaults();

    // Milliseconds. Below MinDelay an ordinary click would already count as a long press, and the user
    // could hardly reach the settings again to undo it.
    static constexpr int MinDelay = 300;
    static constexpr int MaxDelay = 10000;
    int GetDelay() const { return FDelay; }
    void SetDelay(int AValue);
    TSwitchMouseModeEnum GetMode() const { return FMode; }
    void SetMode(TSwitchMouseModeEnum AValue) { FMode = AValue; }

private:
    int FDelay = 0;
    TSwitchMouseModeEnum FMode = smmeSystemDefault;
};

class TRecordSettings : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TRecordSettings)
    Q_PROPERTY(QString SavePath READ GetSavePath WRITE SetSavePath)

public:
    // The default is a "velora" folder in the user's videos folder, else "Records/" in the data folder. It is
    // worked out anew each time, so a stored path made elsewhere is kept as it is.
    TRecordSettings();

    QString GetSavePath() const { return FSavePath; }
    void SetSavePath(const QString& AValue) { FSavePath = AValue; }

private:
    QString FSavePath;
};

// The values of the settings dialog; the dialog edits a copy made with this constructor.
class TSettingsInfo : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TSettingsInfo)
    Q_PROPERTY(TGeneralSettings* GeneralSettings READ GetGeneralSettings)
    Q_PROPERTY(TMouseSettings* MouseSettings READ GetMouseSettings)
    Q_PROPERTY(TRecordSettings* RecordSettings READ GetRecordSettings)

public:
    TSettingsInfo();

    TGeneralSettings* GetGeneralSettings() const { return FGeneralSettings.get(); }
    TMouseSettings* GetMouseSettings() const { return FMouseSettings.get(); }
    TRecordSettings* GetRecordSettings() const { return FRecordSettings.get(); }

private:
    std::unique_ptr<TGeneralSettings> FGeneralSettings;
    std::unique_ptr<TRecordSettings> FRecordSettings;
    std::unique_ptr<TMouseSettings> FMouseSettings;
};

// The document camera.
class TVideoCapInfo : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TVideoCapInfo)
    Q_PROPERTY(int DeviceIndex READ GetDeviceIndex WRITE SetDeviceIndex)
    Q_PROPERTY(bool FlipHorz READ GetFlipHorz WRITE SetFlipHorz)
    Q_PROPERTY(bool FlipVert READ GetFlipVert WRITE SetFlipVert)
    Q_PROPERTY(int FormatIndex READ GetFormatIndex WRITE SetFormatIndex)
    Q_PROPERTY(int RotateAngle READ GetRotateAngle WRITE SetRotateAngle)
    Q_PROPERTY(float ZoomRate READ GetZoomRate WRITE SetZoomRate)

public:
    // Index in the system's device list.
    int GetDeviceIndex() const { return FDeviceIndex; }
    void SetDeviceIndex(int AValue) { FDeviceIndex = AValue; }
    bool GetFlipHorz() const { return FFlipHorz; }
    void SetFlipHorz(bool AValue) { FFlipHorz = AValue; }
    bool GetFlipVert() const { return FFlipVert; }
    void SetFlipVert(bool AValue) { FFlipVert = AValue; }
    // Index in the camera window's format list.
    int GetFormatIndex() const { return FFormatIndex; }
    void SetFormatIndex(int AValue) { FFormatIndex = AValue; }
    // Quarter turns, 0 to 3.
    int GetRotateAngle() const { return FRotateAngle; }
    void SetRotateAngle(int AValue) { FRotateAngle = AValue; }
    float GetZoomRate() const { return FZoomRate; }
    void SetZoomRate(float AValue) { FZoomRate = AValue; }

private:
    int FDeviceIndex = 0;
    bool FFlipHorz = false;
    bool FFlipVert = false;
    int FFormatIndex = 0;
    int FRotateAngle = 0;
    float FZoomRate = 1.0f;
};

// The board's three pens and its page; colours are ARGB with the alpha in the top byte. The board
// settings dialog edits a copy made with this constructor.
class TWBCanvasInfo : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TWBCanvasInfo)
    Q_PROPERTY(quint32 AlphaPenColor READ GetAlphaPenColor WRITE SetAlphaPenColor)
    Q_PROPERTY(int AlphaPenWidth READ GetAlphaPenWidth WRITE SetAlphaPenWidth)
    Q_PROPERTY(int EraserRadius READ GetEraserRadius WRITE SetEraserRadius)
    Q_PROPERTY(quint32 NormalPenColor READ GetNormalPenColor WRITE SetNormalPenColor)
    Q_PROPERTY(int NormalPenWidth READ GetNormalPenWidth WRITE SetNormalPenWidth)
    Q_PROPERTY(quint32 PageColor READ GetPageColor WRITE SetPageColor)
    Q_PROPERTY(quint32 PaiPenColor READ GetPaiPenColor WRITE SetPaiPenColor)
    Q_PROPERTY(int PaiPenWidth READ GetPaiPenWidth WRITE SetPaiPenWidth)
    Q_PROPERTY(TWBPenStyle PenStyle READ GetPenStyle WRITE SetPenStyle)
    Q_PROPERTY(quint32 WebPictureColor READ GetWebPictureColor WRITE SetWebPictureColor)

public:
    // The normal pen, the translucent highlighter, the calligraphy brush.
    enum TWBPenStyle { wpsNormalPen, wpsAlphaPen, wpsPaiPen };
    Q_ENUM(TWBPenStyle)

    quint32 GetAlphaPenColor() const { return FAlphaPenColor; }
    void SetAlphaPenColor(quint32 AValue) { FAlphaPenColor = AValue; }
    int GetAlphaPenWidth() const { return FAlphaPenWidth; }
    void SetAlphaPenWidth(int AValue) { FAlphaPenWidth = AValue; }
    int GetEraserRadius() const { return FEraserRadius; }
    void SetEraserRadius(int AValue) { FEraserRadius = AValue; }
    quint32 GetNormalPenColor() const { return FNormalPenColor; }
    void SetNormalPenColor(quint32 AValue) { FNormalPenColor = AValue; }
    int GetNormalPenWidth() const { return FNormalPenWidth; }
    void SetNormalPenWidth(int AValue) { FNormalPenWidth = AValue; }
    quint32 GetPageColor() const { return FPageColor; }
    void SetPageColor(quint32 AValue) { FPageColor = AValue; }
    quint32 GetPaiPenColor() const { return FPaiPenColor; }
    void SetPaiPenColor(quint32 AValue) { FPaiPenColor = AValue; }
    int GetPaiPenWidth() const { return FPaiPenWidth; }
    void SetPaiPenWidth(int AValue) { FPaiPenWidth = AValue; }
    TWBPenStyle GetPenStyle() const { return FPenStyle; }
    void SetPenStyle(TWBPenStyle AValue) { FPenStyle = AValue; }
    // The tint of pictures inserted into a board.
    quint32 GetWebPictureColor() const { return FWebPictureColor; }
    void SetWebPictureColor(quint32 AValue) { FWebPictureColor = AValue; }

private:
    quint32 FAlphaPenColor = 0x80FFFF00;
    int FAlphaPenWidth = 16;
    int FEraserRadius = 50;
    quint32 FNormalPenColor = 0xFFFFFFFF;
    int FNormalPenWidth = 2;
    quint32 FPageColor = 0xFF004040;
    quint32 FPaiPenColor = 0xFFFFFFFF;
    int FPaiPenWidth = 3;
    TWBPenStyle FPenStyle = wpsPaiPen;
    quint32 FWebPictureColor = 0xFFFFFFFF;
};

// The application's settings tree. Every change is saved by the code that makes it, right away.
class TAppInfo : public TBaseAppInfo {
    Q_GADGET
    QV_PERSISTENT(TAppInfo)
    Q_PROPERTY(TFileSystemFrameInfo* FileSystemFrameInfo READ GetFileSystemFrameInfo)
    Q_PROPERTY(TSettingsInfo* SettingsInfo READ GetSettingsInfo)
    Q_PROPERTY(QString SetupDate READ GetSetupDate WRITE SetSetupDate)
    Q_PROPERTY(TVideoCapInfo* VideoCapInfo READ GetVideoCapInfo)
    Q_PROPERTY(TWBCanvasInfo* WBCanvasInfo READ GetWBCanvasInfo)

public:
    QString AppFolderName() const override { return QStringLiteral("velora"); }

    TFileSystemFrameInfo* GetFileSystemFrameInfo() const { return FFileSystemFrameInfo.get(); }
    TSettingsInfo* GetSettingsInfo() const { return FSettingsInfo.get(); }
    // The "SetupDate" of UIConfig.ini that the user last confirmed in the welcome dialog.
    QString GetSetupDate() const { return FSetupDate; }
    void SetSetupDate(const QString& AValue) { FSetupDate = AValue; }
    TVideoCapInfo* GetVideoCapInfo() const { return FVideoCapInfo.get(); }
    TWBCanvasInfo* GetWBCanvasInfo() const { return FWBCanvasInfo.get(); }

protected:
    friend class TBaseAppInfo;
    TAppInfo();

private:
    std::unique_ptr<TWBCanvasInfo> FWBCanvasInfo;
    std::unique_ptr<TFileSystemFrameInfo> FFileSystemFrameInfo;
    std::unique_ptr<TVideoCapInfo> FVideoCapInfo;
    std::unique_ptr<TSettingsInfo> FSettingsInfo;
    QString FSetupDate;
};

// The process-wide tree, made and loaded by the first call; freed at exit without saving.
TAppInfo& AppInfo();

// "SetupDate" of the section "Settings" in UIConfig.ini in the program's folder (or in AFolder, with a
// trailing '/'); empty when the file or the key is missing. The file is never written.
QString ReadSetupDate();
QString ReadSetupDate(const QString& AFolder);
