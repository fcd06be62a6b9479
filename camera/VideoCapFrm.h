#pragma once

#include "BaseFrm.h"
#include "CaptureTypes.h"
#include "GPTypes.h"
#include "QVXmlPersistent.h"

#include <QDate>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QToolBar;
class TMyVideoRenderer;
class TVideoCapToolBarForm;

// One entry of the format menu: a size, the format of that size that costs least to show (the lowest bit
// count among equals), and the index of that format in the device's list.
class TVideoFormatInfo : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TVideoFormatInfo)
    Q_PROPERTY(int Width MEMBER Width)
    Q_PROPERTY(int Height MEMBER Height)
    Q_PROPERTY(int BitCount MEMBER BitCount)
    Q_PROPERTY(QString FourCC MEMBER FourCC)
    Q_PROPERTY(int Index MEMBER Index)

public:
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    QString FourCC;
    int Index = 0;
    // ShowCost of the format; not stored.
    int Cost = 0;
};

class TVideoFormatInfoList : public TXmlObjectList {
    Q_GADGET
    QV_PERSISTENT(TVideoFormatInfoList)

public:
    TXmlBaseObject* CreateItem(const QString&) override { return new TVideoFormatInfo; }
    TVideoFormatInfo* GetItem(int AIndex) const { return static_cast<TVideoFormatInfo*>(Items(AIndex)); }
    // A new size takes all values; a known size takes the index, FourCC, bit count and cost of a format that
    // costs less to show, or as much with fewer bits per pixel.
    void AddFormat(int AIndex, int AWidth, int AHeight, int ABitCount, const QString& AFourCC, int ACost = 0);
    // By FourCC (case-insensitive text), then width, height and bit count.
    void SortFormats();
};

// The document camera: a borderless, maximized window showing one video-input device live, with the device
// and format menus and the camera commands, and a side tool bar at each edge.
class TVideoCapForm : public TBaseForm {
    Q_OBJECT
    Q_PROPERTY(QString ResBits MEMBER ResBits)
    Q_PROPERTY(QString ResOpenDeviceFailureFmt MEMBER ResOpenDeviceFailureFmt)
    Q_PROPERTY(QString ResSnapSaveToFileFmt MEMBER ResSnapSaveToFileFmt)
    Q_PROPERTY(QString ResSnapSaveFailedFmt MEMBER ResSnapSaveFailedFmt)
    Q_PROPERTY(QString ResStartMark MEMBER ResStartMark)
    Q_PROPERTY(QString ResStopMark MEMBER ResStopMark)
    Q_PROPERTY(QString ResVideoCapCaption MEMBER ResVideoCapCaption)
    Q_PROPERTY(QString ResNoDevice MEMBER ResNoDevice)
    Q_PROPERTY(QString ResStartingDevice MEMBER ResStartingDevice)

public:
    explicit TVideoCapForm(QObject* AOwner = nullptr);
    ~TVideoCapForm() override;

    // Where the window finds its devices; tests put their own.
    static std::function<std::vector<std::unique_ptr<ICaptureDevice>>()> DeviceLister;
    // Today's date for snapshot names; tests put their own.
    static std::function<QDate()> Today;
    // The first free "yyyy-mm-dd_n.png" in AFolder, created empty so that no one else takes it; empty when
    // none can be created.
    static QString NextSnapshotFileName(const QString& AFolder);
    // Where snapshots go: the desktop folder of the user's folders, else the home folder; ends with a '/'.
    static QString SnapshotFolder();

    // The ring's tool and pen colour, through the renderer when there is one.
    void SetTool(quint8 ATool);
    void SetPenColor(TGPColor AColor);
    quint8 GetTool() const;
    TGPColor GetPenColor() const;
    void SetToolBarAlpha(quint8 AValue);

    void DeviceItemClick(QAction* AItem);
    void FormatItemClick(QAction* AItem);
    void BuildFormatMenu();
    void StartCapture();
    void UpdateCaption();
    void UpdateActions();
    void PlaceToolBars();
    void RemapLostToolBars();
    void tmStartTimer();

    void acRotateLeftExecute();
    void acRotateRightExecute();
    void acFlipHorzExecute();
    void acFlipVertExecute();
    void acZoomInExecute();
    void acZoomOutExecute();
    void acSnapshotExecute();
    void trbBrightnessChange();

    TMyVideoRenderer* GetRenderer() const { return FRenderer.get(); }
    ICaptureDevice* CurrentDevice() const;
    bool GetRunning() const { return Running; }
    TVideoCapToolBarForm* GetToolBar(int AIndex) const { return ToolBars[size_t(AIndex)]; }

    QString DeviceName;
    bool FirstShown = false;
    bool BrightnessAvailable = false;
    bool Running = false;

    QWidget* pnlVideo = nullptr;
    QToolBar* SpTBXToolbar1 = nullptr;
    QMenu* mmVideoDevices = nullptr;
    QMenu* mmVideoFormats = nullptr;
    QLabel* lblDecBrightness = nullptr;
    QSlider* trbBrightness = nullptr;
    QLabel* lblIncBrightness = nullptr;
    QAction* acRotateLeft = nullptr;
    QAction* acRotateRight = nullptr;
    QAction* acFlipHorz = nullptr;
    QAction* acFlipVert = nullptr;
    QAction* acZoomIn = nullptr;
    QAction* acZoomOut = nullptr;
    QAction* acSnapshot = nullptr;
    QAction* acClose = nullptr;
    QAction* acMinimize = nullptr;
    QTimer* tmStart = nullptr;
    // Over the black video panel, says why there is no picture: no camera, or the camera failed.
    QLabel* lblVideoState = nullptr;

    QString ResBits;
    QString ResOpenDeviceFailureFmt;
    QString ResSnapSaveToFileFmt;
    QString ResSnapSaveFailedFmt;
    QString ResStartMark;
    QString ResStopMark;
    QString ResVideoCapCaption;
    QString ResNoDevice;
    // Shown when a camera takes long to start.
    QString ResStartingDevice;

protected:
    void Create() override;
    void Translate() override;
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void moveEvent(QMoveEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    // Starts the chosen camera on a worker; only StartCapture calls it, which keeps two starts apart.
    void StartCaptureNow();
    void CreateActions();
    // Lists the devices anew and makes one menu item for each.
    void ListDevices();
    // Shows AText over the video panel; an empty text hides it.
    void ShowVideoState(const QString& AText);
    void ShowStartFailure();
    void SetupVideoWindow();
    void SetupBrightness();
    void StopCapture();
    void DeviceLost(int AStream);
    void SaveSettings();
    void CheckTags(QMenu* AMenu, int ATag);

    std::vector<std::unique_ptr<ICaptureDevice>> DevEnum;
    std::vector<TCaptureFormat> MediaTypes;
    std::unique_ptr<TMyVideoRenderer> FRenderer;
    // The device that streams into the renderer.
    ICaptureDevice* FStreaming = nullptr;
    // Counts the streams started, so that a device's report of loss reaches only its own stream.
    int FStreamNumber = 0;
    // The device starts on a worker; a loss it reports meanwhile is handled once the start is done.
    bool FStarting = false;
    // What was asked of the capture while the device started.
    enum TAfterStart { asNothing, asStop, asRestart } FAfterStart = asNothing;
    bool FLostWhileStarting = false;
    std::array<TVideoCapToolBarForm*, 2> ToolBars{};
};
