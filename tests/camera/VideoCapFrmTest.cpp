/*
 * Tests the camera window TVideoCapForm against fake capture devices and a fake V4L2 kernel,
 * covering its format menu, stored settings, captions, actions, snapshots and start-up threading.
 * The fixture replaces the form's static DeviceLister with a lambda that builds TFakeCaptureDevice
 * objects and keeps raw pointers to them in Devices. It then creates the form and calls its
 * start-timer slot directly, so each test begins with a started or refused camera. The settings
 * live in the global AppInfo object, so SetUp resets them. Tests that change the static Today hook
 * or environment variables restore them before returning.
 */
#include "BoxTestSupport.h"
#include "FakeCaptureDevice.h"
#include "FrameTestSupport.h"
#include "platform/capture/FakeV4L2.h"
#include "MyVideoRenderer.h"
#include "TestSupport.h"
#include "V4L2Device.h"
#include "VeloraInfos.h"
#include "VideoCapFrm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <linux/videodev2.h>

namespace {

// Holding the pointer only forces the registration to run at static initialisation; gtest owns the
// environment, built with the argument offscreen, and sets it up before the first test.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// Short names for the two pixel formats most cases use; both are kernel FourCC codes from
// videodev2.h.
constexpr std::uint32_t YUYV = V4L2_PIX_FMT_YUYV;
constexpr std::uint32_t MJPG = V4L2_PIX_FMT_MJPEG;

// Each call reads the capture settings from the application-wide AppInfo, so a change made in one
// test persists into the next unless SetUp undoes it.
TVideoCapInfo& Settings()
{
    return *AppInfo().GetVideoCapInfo();
}

// The camera window over fake devices, opened as its start timer would.
class VideoCapFrmTest : public ::testing::Test {
protected:
    // Restores the stored device, format, rotation, mirrors and zoom before every test, because
    // the settings object outlives each fixture and earlier tests change it.
    void SetUp() override
    {
        Settings().SetDeviceIndex(0);
        Settings().SetFormatIndex(0);
        Settings().SetRotateAngle(0);
        Settings().SetFlipHorz(false);
        Settings().SetFlipVert(false);
        Settings().SetZoomRate(1.0f);
    }
    // The form is deleted before the lister is replaced, and the replacement captures nothing: the
    // lister set by Open captures this, and DeviceLister is static, so it would otherwise outlive
    // the fixture it points into.
    void TearDown() override
    {
        delete Form;
        TVideoCapForm::DeviceLister = [] { return std::vector<std::unique_ptr<ICaptureDevice>>(); };
    }

    // Devices with these formats; the form takes them at construction (or, with ANewForm false, when it lists
    // its devices again).
    void Open(std::vector<std::vector<TCaptureFormat>> AFormats, bool AStart = true, bool ANewForm = true)
    {
        // The lister rebuilds Devices on every call, so pointers from an earlier listing go stale
        // once the form lists again. Each device copies Connect as it stands at listing time, so
        // tests set Connect before calling Open. Example: Open({{A},{B}}) makes Camera 0 with
        // formats A and Camera 1 with B.
        TVideoCapForm::DeviceLister = [this, AFormats] {
            Devices.clear();
            std::vector<std::unique_ptr<ICaptureDevice>> List;
            for (std::size_t I = 0; I < AFormats.size(); ++I) {
                auto Device = std::make_unique<TFakeCaptureDevice>(QStringLiteral("Camera %1").arg(I), AFormats[I]);
                Device->Connect = Connect;
                Devices.push_back(Device.get());
                List.push_back(std::move(Device));
            }
            return List;
        };
        // With ANewForm false only the lister changes; the existing form sees the new devices the
        // next time it lists them.
        if (!ANewForm)
            return;
        // Construction calls the lister, so StartResult can only be set afterwards, and it must be
        // set before the start below reads it.
        Form = QVCreate<TVideoCapForm>(nullptr);
        for (TFakeCaptureDevice* Device : Devices)
            Device->StartResult = AStart;
        // With no device there is nothing to start, and the form stays in its no-camera state.
        if (!Devices.empty())
            Form->tmStartTimer();
    }

    // Renders each menu item as its text, '#', and the integer in its data. In the format menu
    // that integer is the format's index in the device's list, so 640 x 480 backed by format 1
    // gives 640 x 480#1.
    QStringList Captions(QMenu* AMenu)
    {
        QStringList Result;
        for (const QAction* Item : AMenu->actions())
            Result << Item->text() + u'#' + QString::number(Item->data().toInt());
        return Result;
    }

    // Owned by the fixture and deleted in TearDown; tests that loop delete it and reset it to null
    // themselves, so TearDown does not delete it twice.
    TVideoCapForm* Form = nullptr;
    // Non-owning: the lister hands the unique_ptrs to the form.
    std::vector<TFakeCaptureDevice*> Devices;
    // What the devices' drivers connect; the asked format when empty.
    TCaptureFormat Connect;
};

} // namespace

TEST_F(VideoCapFrmTest, FormatMenuHasOneItemPerSizeSortedByFourCC)
{
    struct TCase {
        const char* name;
        std::vector<TCaptureFormat> Formats;
        QStringList Items;
    };
    // Each expected list is in menu order. In the second case the MJPG sizes come first (640 x
    // 480, 1280 x 720, 1280 x 960), then YUYV 160 x 120 and 320 x 240, each keeping its index in
    // the device's list. A size offered both as YUYV and as MJPG or BGR32 yields the YUYV index,
    // and H264, NV12 and GREY never get an item.
    const TCase Cases[] = {
        {"YUY2 and MJPG of one size: one item, the YUY2 format's",
         {{MJPG, 640, 480, 24, 1, 30}, {YUYV, 640, 480, 16, 1, 30}},
         {QStringLiteral("640 x 480#1")}},
        {"all MJPG sizes before all YUY2 sizes, each by width then height",
         {{YUYV, 320, 240, 16, 1, 30}, {MJPG, 1280, 720, 24, 1, 30}, {YUYV, 160, 120, 16, 1, 30},
          {MJPG, 640, 480, 24, 1, 30}, {MJPG, 1280, 960, 24, 1, 30}},
         {QStringLiteral("640 x 480#3"), QStringLiteral("1280 x 720#1"), QStringLiteral("1280 x 960#4"),
          QStringLiteral("160 x 120#2"), QStringLiteral("320 x 240#0")}},
        {"rates of one size: the first stays",
         {{YUYV, 640, 480, 16, 1, 30}, {YUYV, 640, 480, 16, 1, 15}},
         {QStringLiteral("640 x 480#0")}},
        {"RGB and BITFIELDS names sort as text, case aside",
         {{V4L2_PIX_FMT_RGB565, 320, 240, 16, 1, 30}, {V4L2_PIX_FMT_BGR24, 640, 480, 24, 1, 30},
          {V4L2_PIX_FMT_BGR32, 800, 600, 32, 1, 30}},
         {QStringLiteral("320 x 240#0"), QStringLiteral("640 x 480#1"), QStringLiteral("800 x 600#2")}},
        {"formats the window cannot show get no item, whatever their bit count",
         {{V4L2_PIX_FMT_H264, 1920, 1080, 24, 1, 30}, {V4L2_PIX_FMT_NV12, 640, 480, 12, 1, 30},
          {V4L2_PIX_FMT_GREY, 640, 480, 8, 1, 30}, {MJPG, 640, 480, 24, 1, 30}, {V4L2_PIX_FMT_GREY, 320, 240, 8, 1, 30}},
         {QStringLiteral("640 x 480#3")}},
        {"a format read as it comes before one to decode, though it has more bits",
         {{MJPG, 1280, 720, 24, 1, 30}, {V4L2_PIX_FMT_BGR32, 1280, 720, 32, 1, 30}, {YUYV, 1280, 720, 16, 1, 30}},
         {QStringLiteral("1280 x 720#2")}},
        {"MJPG alone keeps its size",
         {{MJPG, 1920, 1080, 24, 1, 30}, {V4L2_PIX_FMT_BGR32, 1280, 720, 32, 1, 30}},
         {QStringLiteral("1920 x 1080#0"), QStringLiteral("1280 x 720#1")}},
        {"no formats", {}, {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TBoxAnswerer Boxes;
        // One device with the case's formats. The previous case's form was deleted at the end of
        // its iteration, so each case builds a fresh menu.
        Open({Case.Formats});
        EXPECT_EQ(Captions(Form->mmVideoFormats), Case.Items);
        delete Form;
        Form = nullptr;
    }
}

TEST_F(VideoCapFrmTest, NoFormatsLeaveTheIndexAtMinusOneAndTheCaptionWithoutFormat)
{
    TBoxAnswerer Boxes;
    // One device with an empty format list: it is listed but never started, and the caption has
    // the device name and zoom but no size.
    Open({{}});
    EXPECT_EQ(Settings().GetFormatIndex(), -1);
    EXPECT_EQ(Devices[0]->Starts, 0);
    EXPECT_FALSE(Form->GetRunning());
    Form->UpdateCaption();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral(u"实物展台 Camera 0 100%"));
}

TEST_F(VideoCapFrmTest, StoredDeviceBeyondTheListOpensTheFirst)
{
    // Index 3 is past the two listed devices, so the form falls back to device 0 and stores 0.
    Settings().SetDeviceIndex(3);
    Open({{{YUYV, 640, 480, 16, 1, 30}}, {{YUYV, 320, 240, 16, 1, 30}}});
    EXPECT_EQ(Settings().GetDeviceIndex(), 0);
    EXPECT_EQ(Devices[0]->Starts, 1);
    EXPECT_EQ(Devices[1]->Starts, 0);
    EXPECT_TRUE(Form->GetRunning());
    EXPECT_EQ(Form->DeviceName, QStringLiteral("Camera 0"));
}

TEST_F(VideoCapFrmTest, RunningCaptionAndTheConnectedFormat)
{
    // The form asks for the stored format 1, while the fake driver connects Connect instead. The
    // caption follows the asked 1280 x 720, and the renderer follows the connected 1024 x 576.
    Settings().SetFormatIndex(1);
    Connect = {YUYV, 1024, 576, 16, 1, 10};
    Open({{{MJPG, 640, 480, 24, 1, 30}, {YUYV, 1280, 720, 16, 1, 10}}});
    ASSERT_TRUE(Form->GetRunning());
    EXPECT_EQ(Devices[0]->Asked, (TCaptureFormat{YUYV, 1280, 720, 16, 1, 10}));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral(u"实物展台 Camera 0 1280 x 720 100%"));
    long Width = 0;
    ASSERT_EQ(Form->GetRenderer()->get_VideoWidth(Width), S_OK);
    EXPECT_EQ(Width, 1024) << "the renderer takes what the driver connected";
    long Style = 0;
    ASSERT_EQ(Form->GetRenderer()->get_WindowStyle(Style), S_OK);
    // WS_VISIBLE is masked out so the check holds whether or not the video window is shown yet.
    EXPECT_EQ(Style & ~WS_VISIBLE, WS_CHILD) << "a borderless child of the video panel";
    EXPECT_EQ(Form->GetRenderer()->VideoWindow()->parentWidget(), Form->pnlVideo);
}

TEST_F(VideoCapFrmTest, StoredFormatOutsideTheMenuTakesTheFirstItem)
{
    // Format 1 exists on the device but has no item: 640 x 480 is shown by format 0, of fewer bits.
    Settings().SetFormatIndex(1);
    // In the menu, MJPG 320 x 240 (#2) sorts before YUYV 640 x 480 (#0). The stored 1 matches no
    // item, so the first item is used: the device is asked for width 320 and the stored index
    // becomes 2.
    Open({{{YUYV, 640, 480, 16, 1, 30}, {MJPG, 640, 480, 24, 1, 30}, {MJPG, 320, 240, 24, 1, 30}}});
    EXPECT_EQ(Captions(Form->mmVideoFormats), QStringList({QStringLiteral("320 x 240#2"), QStringLiteral("640 x 480#0")}));
    EXPECT_EQ(Devices[0]->Asked.Width, 320);
    EXPECT_EQ(Settings().GetFormatIndex(), 2);
}

TEST_F(VideoCapFrmTest, RefusedStartShowsTheFailureAndClearsBrightness)
{
    // The H264 format exists on the device but gets no item; with a running camera the brightness
    // slider starts enabled at 5.
    Open({{{YUYV, 640, 480, 16, 1, 30}, {V4L2_PIX_FMT_H264, 1920, 1080, 24, 1, 30}}});
    ASSERT_TRUE(Form->GetRunning());
    EXPECT_TRUE(Form->BrightnessAvailable);
    EXPECT_TRUE(Form->trbBrightness->isEnabled());
    EXPECT_EQ(Form->trbBrightness->value(), 5);
    EXPECT_EQ(Captions(Form->mmVideoFormats), QStringList{QStringLiteral("640 x 480#0")}) << "no H264 item";

    // The next start fails. Clicking an item that carries index 0 restarts the camera with that
    // format, and the failure shows as a message box that the test waits for.
    Devices[0]->StartResult = false;
    TBoxAnswerer Boxes;
    QAction Item;
    Item.setData(0);
    Form->FormatItemClick(&Item);
    ASSERT_TRUE(WaitFor([&] { return !Boxes.Texts.isEmpty(); }));
    const QString Failure =
        QStringLiteral(u"启动摄像头 Camera 0 失败！请检查驱动程序是否正确，或者有别的应用程序在占用此设备。");
    EXPECT_EQ(Boxes.Texts.first(), Failure);
    EXPECT_EQ(Form->lblVideoState->text(), Failure) << "the window keeps saying it";
    EXPECT_FALSE(Form->lblVideoState->isHidden());
    EXPECT_FALSE(Form->GetRunning());
    EXPECT_FALSE(Form->BrightnessAvailable);
    EXPECT_FALSE(Form->trbBrightness->isEnabled());
    EXPECT_FALSE(Form->acRotateLeft->isEnabled());
    EXPECT_EQ(Form->GetRenderer(), nullptr);

    // With starts allowed again, the same click recovers: the camera runs and the failure label is
    // hidden.
    Devices[0]->StartResult = true;
    Form->FormatItemClick(&Item);
    EXPECT_TRUE(Form->GetRunning());
    EXPECT_TRUE(Form->lblVideoState->isHidden());
}

TEST_F(VideoCapFrmTest, WithoutACameraTheWindowSaysSoAndACameraPluggedInLaterWorks)
{
    // No devices at all: Open skips the start, and the form shows its no-camera message with an
    // empty device menu.
    Open({});
    EXPECT_EQ(Form->lblVideoState->text(),
              QStringLiteral(u"没有找到摄像头。请连接摄像头，然后在“设备”菜单中选择它。"));
    EXPECT_FALSE(Form->lblVideoState->isHidden());
    EXPECT_TRUE(Form->mmVideoDevices->actions().isEmpty());

    // Plugged in; the device menu lists it when it drops down.
    Open({{{YUYV, 640, 480, 16, 1, 30}}}, true, false);
    // Emitting aboutToShow makes the form list its devices again, as opening the menu would, so it
    // reaches the lister installed without building a new form.
    emit Form->mmVideoDevices->aboutToShow();
    ASSERT_EQ(Captions(Form->mmVideoDevices), QStringList{QStringLiteral("Camera 0#0")});
    // Triggering the item with data 0 starts that device.
    Form->mmVideoDevices->actions().first()->trigger();
    EXPECT_TRUE(Form->GetRunning());
    EXPECT_EQ(Devices[0]->Starts, 1);
    EXPECT_TRUE(Form->lblVideoState->isHidden());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral(u"实物展台 Camera 0 640 x 480 100%"));

    // While it streams the list stays, so the running device is not pulled from under the stream.
    const ICaptureDevice* Streaming = Devices[0];
    // If the form listed again here, the lister would clear Devices and build new objects. An
    // unchanged CurrentDevice therefore shows the list was kept during streaming.
    emit Form->mmVideoDevices->aboutToShow();
    EXPECT_EQ(Form->CurrentDevice(), Streaming);
}

TEST_F(VideoCapFrmTest, RotationFollowsTheStoredTurnModuloFour)
{
    struct TCase {
        const char* name;
        int Stored;
        bool Right;
        int Expected;
    };
    // Worked cases: stored -1 normalises to ((-1 % 4) + 4) % 4 = 3, and a left turn gives 2.
    // Stored 5 normalises to 1, and a right turn gives 2. Turns wrap within 0 to 3.
    const TCase Cases[] = {{"left from 0", 0, false, 3}, {"right from 3", 3, true, 0}, {"right from 1", 1, true, 2},
                           {"a stored 5 is 1", 5, true, 2},  {"a stored -1 is 3", -1, false, 2}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Settings().SetRotateAngle(Case.Stored);
        Open({{{YUYV, 640, 480, 16, 1, 30}}});
        // The renderer starts with the stored turn brought into 0..3; the double modulo is needed
        // because C++ % keeps the sign of a negative value.
        EXPECT_EQ(Form->GetRenderer()->GetRotateAngle(), ((Case.Stored % 4) + 4) % 4);
        Case.Right ? Form->acRotateRightExecute() : Form->acRotateLeftExecute();
        EXPECT_EQ(Settings().GetRotateAngle(), Case.Expected);
        EXPECT_EQ(Form->GetRenderer()->GetRotateAngle(), Case.Expected);
        delete Form;
        Form = nullptr;
    }
}

TEST_F(VideoCapFrmTest, ZoomStepsReachEightAtTheThirtySixthStep)
{
    Open({{{YUYV, 640, 480, 16, 1, 30}}});
    // One step from 1.0 reads 120%, so each step adds 20 points.
    Form->acZoomInExecute();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral(u"实物展台 Camera 0 640 x 480 120%"));
    // Steps 2 to 35: after 35 steps the float sum is 7.9999967, just under 8. The caption still
    // rounds it to 800%, and zoom-in stays enabled.
    for (int I = 2; I <= 35; ++I)
        Form->acZoomInExecute();
    EXPECT_FLOAT_EQ(Settings().GetZoomRate(), 7.9999967f);
    EXPECT_LT(Settings().GetZoomRate(), 8.0f);
    EXPECT_TRUE(Form->windowTitle().endsWith(QStringLiteral(" 800%")));
    EXPECT_TRUE(Form->acZoomIn->isEnabled());
    // The 36th step lands on exactly 8.0, which disables zoom-in. The 40 zoom-outs that follow
    // stop at 1.0 and disable zoom-out.
    Form->acZoomInExecute();
    EXPECT_EQ(Settings().GetZoomRate(), 8.0f);
    EXPECT_EQ(Form->GetRenderer()->GetZoomRate(), 8.0f);
    EXPECT_FALSE(Form->acZoomIn->isEnabled());
    for (int I = 0; I < 40; ++I)
        Form->acZoomOutExecute();
    EXPECT_EQ(Settings().GetZoomRate(), 1.0f);
    EXPECT_FALSE(Form->acZoomOut->isEnabled());
}

TEST_F(VideoCapFrmTest, StoredZoomIsKeptWithinOneToEight)
{
    const struct {
        float Stored, Used;
    } Cases[] = {{12.0f, 8.0f}, {0.5f, 1.0f}, {-3.0f, 1.0f}, {std::nanf(""), 1.0f}, {2.5f, 2.5f}};
    for (const auto& Case : Cases) {
        Settings().SetZoomRate(Case.Stored);
        Open({{{YUYV, 640, 480, 16, 1, 30}}});
        EXPECT_EQ(Form->GetRenderer()->GetZoomRate(), Case.Used) << Case.Stored;
        delete Form;
        Form = nullptr;
    }
}

TEST_F(VideoCapFrmTest, ActionsFollowTheRunningState)
{
    struct TCase {
        const char* name;
        bool Starts;
        bool Brightness;
        float Zoom;
        bool Camera, BrightnessEnabled, ZoomIn, ZoomOut;
    };
    // When not running, every camera action and both zoom actions are off, even at zoom 2.0. At
    // 1.0 only zoom-out is off, and at 8.0 only zoom-in. A device without brightness leaves the
    // slider off. Close and minimise stay enabled in every case.
    const TCase Cases[] = {
        {"not running", false, true, 2.0f, false, false, false, false},
        {"running at 1.0", true, true, 1.0f, true, true, true, false},
        {"running at 8.0 without brightness", true, false, 8.0f, true, false, false, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        Settings().SetZoomRate(Case.Zoom);
        TBoxAnswerer Boxes;
        // A custom lister sets StartResult and HasBrightness when the device is built. It captures
        // Case by reference, which stays alive because the form is deleted within the same
        // iteration.
        TVideoCapForm::DeviceLister = [&] {
            std::vector<std::unique_ptr<ICaptureDevice>> List;
            auto Device = std::make_unique<TFakeCaptureDevice>(QStringLiteral("Camera"),
                                                               std::vector<TCaptureFormat>{{YUYV, 640, 480, 16, 1, 30}});
            Device->StartResult = Case.Starts;
            Device->HasBrightness = Case.Brightness;
            List.push_back(std::move(Device));
            return List;
        };
        Form = QVCreate<TVideoCapForm>(nullptr);
        Form->tmStartTimer();
        for (QAction* Action : {Form->acRotateLeft, Form->acRotateRight, Form->acFlipHorz, Form->acFlipVert,
                                Form->acSnapshot})
            EXPECT_EQ(Action->isEnabled(), Case.Camera) << Action->objectName().toStdString();
        EXPECT_EQ(Form->trbBrightness->isEnabled(), Case.BrightnessEnabled);
        EXPECT_EQ(Form->acZoomIn->isEnabled(), Case.ZoomIn);
        EXPECT_EQ(Form->acZoomOut->isEnabled(), Case.ZoomOut);
        EXPECT_TRUE(Form->acClose->isEnabled());
        EXPECT_TRUE(Form->acMinimize->isEnabled());
        delete Form;
        Form = nullptr;
    }
}

TEST_F(VideoCapFrmTest, MirrorsToggleAndAreChecked)
{
    Open({{{YUYV, 640, 480, 16, 1, 30}}});
    // Each execute toggles the stored flag, the action's check mark and the renderer; two vertical
    // toggles return to off.
    Form->acFlipHorzExecute();
    EXPECT_TRUE(Settings().GetFlipHorz());
    EXPECT_TRUE(Form->acFlipHorz->isChecked());
    EXPECT_TRUE(Form->GetRenderer()->GetFlipHorz());
    Form->acFlipVertExecute();
    Form->acFlipVertExecute();
    EXPECT_FALSE(Form->GetRenderer()->GetFlipVert());
    EXPECT_FALSE(Form->acFlipVert->isChecked());
}

TEST_F(VideoCapFrmTest, SnapshotNamesTakeTheFirstFreeNumberOfTheDay)
{
    QTemporaryDir Desktop;
    const QString Folder = Desktop.path() + u'/';
    // Today is a static hook, fixed here so names are predictable and restored at the end. A file
    // numbered 1 already exists for that day.
    TVideoCapForm::Today = [] { return QDate(2024, 3, 5); };
    QFile Taken(Folder + QStringLiteral("2024-03-05_1.png"));
    ASSERT_TRUE(Taken.open(QIODevice::WriteOnly));
    Taken.close();

    // The first free number is 2, and the function creates an empty file under that name. The next
    // call therefore moves on to 3 even though no snapshot was written.
    const QString First = TVideoCapForm::NextSnapshotFileName(Folder);
    EXPECT_EQ(First, Folder + QStringLiteral("2024-03-05_2.png"));
    EXPECT_TRUE(QFile::exists(First)) << "the name is held by an empty file";
    EXPECT_EQ(TVideoCapForm::NextSnapshotFileName(Folder), Folder + QStringLiteral("2024-03-05_3.png"));
    // A new day starts again at 1.
    TVideoCapForm::Today = [] { return QDate(2024, 3, 6); };
    EXPECT_EQ(TVideoCapForm::NextSnapshotFileName(Folder), Folder + QStringLiteral("2024-03-06_1.png"));
    // A folder that does not exist gives an empty name rather than a path.
    EXPECT_EQ(TVideoCapForm::NextSnapshotFileName(Folder + QStringLiteral("missing/")), QString());
    TVideoCapForm::Today = [] { return QDate::currentDate(); };
}

TEST_F(VideoCapFrmTest, SnapshotsGoToTheDesktopFolderElseHomeAndTheMessageGivesTheFullPath)
{
    struct TCase {
        const char* name;
        bool DesktopExists;
        const char* Folder;
    };
    // The user-dirs file always names a localised desktop folder under HOME; only whether that
    // folder exists changes. Without it, snapshots go to HOME itself.
    const TCase Cases[] = {{"the desktop folder of the user's folders", true, "home/Arbeitsfläche/"},
                           {"no desktop folder: the home folder", false, "home/"}};
    // HOME and XDG_CONFIG_HOME point at a temporary tree for each case and are put back after the
    // loop.
    const QByteArray OldHome = qgetenv("HOME"), OldConfig = qgetenv("XDG_CONFIG_HOME");
    TVideoCapForm::Today = [] { return QDate(2024, 3, 5); };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        QTemporaryDir Root;
        ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("home")) && QDir(Root.path()).mkpath(QStringLiteral("config")));
        if (Case.DesktopExists) {
            ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral(u"home/Arbeitsfläche")));
        }
        QFile Dirs(Root.filePath(QStringLiteral("config/user-dirs.dirs")));
        ASSERT_TRUE(Dirs.open(QIODevice::WriteOnly));
        Dirs.write(QStringLiteral(u"XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche\"\n").toUtf8());
        Dirs.close();
        qputenv("HOME", QFile::encodeName(Root.filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Root.filePath(QStringLiteral("config"))));

        // A 4 x 2 BGR32 format, so one small frame of known colour can be rendered and then read
        // back from the saved file.
        Open({{{V4L2_PIX_FMT_BGR32, 4, 2, 32, 1, 30}}});
        TMyVideoRenderer* Renderer = Form->GetRenderer();
        ASSERT_NE(Renderer, nullptr);
        // Sizes the video, then pushes one frame filled with a single colour. The assert confirms
        // that exactly one frame reached the composer before the snapshot.
        Renderer->VideoResize();
        QImage Picture(4, 2, QImage::Format_RGB32);
        Picture.fill(qRgb(200, 40, 10));
        Renderer->DoRenderSample(FrameOf(Picture));
        ASSERT_EQ(Renderer->GetComposer().RenderedFrames(), 1u);

        TBoxAnswerer Boxes;
        // The message holds the full path, rebuilt here from the temporary root, the case's folder
        // and number 1 for the fixed day.
        Form->acSnapshotExecute();
        ASSERT_TRUE(WaitFor([&] { return !Boxes.Texts.isEmpty(); }));
        const QString Expected = Root.filePath(QString::fromUtf8(Case.Folder) + QStringLiteral("2024-03-05_1.png"));
        EXPECT_EQ(Boxes.Texts.first(), QStringLiteral(u"抓图已保存到文件: ") + Expected);
        const QImage Saved(Expected);
        ASSERT_EQ(Saved.size(), QSize(4, 2));
        EXPECT_EQ(Saved.pixel(1, 1), qRgb(200, 40, 10));
        delete Form;
        Form = nullptr;
    }
    qputenv("HOME", OldHome);
    qputenv("XDG_CONFIG_HOME", OldConfig);
    TVideoCapForm::Today = [] { return QDate::currentDate(); };
}

TEST_F(VideoCapFrmTest, BrightnessTrackBarSetsTheDevice)
{
    Open({{{YUYV, 640, 480, 16, 1, 30}}});
    // The slider spans -10 to 10 in pages of 2, and moving it writes the value to the device
    // before setValue returns.
    EXPECT_EQ(Form->trbBrightness->minimum(), -10);
    EXPECT_EQ(Form->trbBrightness->maximum(), 10);
    EXPECT_EQ(Form->trbBrightness->pageStep(), 2);
    Form->trbBrightness->setValue(-4);
    EXPECT_EQ(Devices[0]->Brightness, -4);
}

TEST_F(VideoCapFrmTest, ToolAndPenColourGoToTheRenderer)
{
    TBoxAnswerer Boxes;
    // With no formats there is no renderer, so tool and pen colour read back as 0 and the tool
    // that was set is not kept.
    Open({{}});
    Form->SetTool(3);
    EXPECT_EQ(Form->GetTool(), 0) << "no renderer";
    EXPECT_EQ(Form->GetPenColor(), 0u);
    delete Form;
    Form = nullptr;
    // With a running camera both values round-trip through the renderer, and tool 3 puts it into
    // marking.
    Open({{{YUYV, 640, 480, 16, 1, 30}}});
    Form->SetTool(3);
    Form->SetPenColor(0xFFFFFFFF);
    EXPECT_EQ(Form->GetTool(), 3);
    EXPECT_EQ(Form->GetPenColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(Form->GetRenderer()->IsMarking());
}

TEST_F(VideoCapFrmTest, UnpluggedOrBrokenCameraStopsWithTheFailureText)
{
    struct TCase {
        const char* name;
        std::deque<TFakeEvent> Script;
        bool Broken;
    };
    // The first case scripts two frames and then an unplug. The second marks the node broken, so
    // dequeuing fails both at first and after the restart. Both must end in the same failure box
    // and label.
    const TCase Cases[] = {
        {"unplugged after two frames",
         {{TFakeEvent::feFrame, ~0u, false, 0, {}}, {TFakeEvent::feFrame, ~0u, false, 0, {}},
          {TFakeEvent::feUnplug, 0, false, 0, {}}},
         false},
        // DQBUF fails with EIO before and after the restart: the capture thread must end, not spin.
        {"broken for good", {}, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // A fake kernel with one node offering 8 x 4 at a 1/30 s frame interval, driven through
        // TV4L2Device instead of TFakeCaptureDevice.
        TFakeV4L2 Kernel;
        TFakeNode Node;
        TFakeFormat Format;
        Format.Sizes = {{8, 4}};
        Format.Intervals = {{1, 30}};
        Node.Formats = {Format};
        Node.Script = Case.Script;
        Node.Broken = Case.Broken;
        Kernel.Nodes = {Node};
        // The lister captures the loop's Kernel and Node by reference, so the form has to be
        // deleted before the iteration ends and they are destroyed.
        TVideoCapForm::DeviceLister = [&] {
            std::vector<std::unique_ptr<ICaptureDevice>> List;
            List.push_back(std::make_unique<TV4L2Device>(Kernel, TV4L2DeviceInfo{Node.Path, Node.Card}));
            return List;
        };
        TBoxAnswerer Boxes;
        Form = QVCreate<TVideoCapForm>(nullptr);
        Form->tmStartTimer();
        ASSERT_TRUE(WaitFor([&] { return !Boxes.Texts.isEmpty(); }));
        const QString Failure =
            QStringLiteral(u"启动摄像头 Fake Camera 失败！请检查驱动程序是否正确，或者有别的应用程序在占用此设备。");
        EXPECT_EQ(Boxes.Texts.first(), Failure);
        EXPECT_EQ(Form->lblVideoState->text(), Failure);
        EXPECT_FALSE(Form->GetRunning());
        EXPECT_FALSE(Form->acRotateLeft->isEnabled());
        // Zero open handles and zero mappings show that the device gave back everything it took.
        // At most three DQBUF calls show that the capture thread stopped instead of repeating the
        // failing call.
        EXPECT_EQ(Kernel.OpenCount(), 0);
        EXPECT_EQ(Kernel.MapCount(), 0);
        EXPECT_LE(Kernel.CallCount("DQBUF"), 3) << "no dequeuing after the end";
        delete Form;
        Form = nullptr;
    }
}

// The window paints first and the camera starts behind it, on a worker: a driver that takes long to start
// holds up neither the painting nor the timers, and after a while the window says that the camera is starting.
TEST_F(VideoCapFrmTest, TheWindowPaintsFirstAndASlowCameraStartsBehindIt)
{
    struct TSlowDevice : TFakeCaptureDevice {
        using TFakeCaptureDevice::TFakeCaptureDevice;
        // Records the thread it runs on, whether the window had painted, and how many main-thread
        // ticks pass during a 700 ms sleep, then starts as the base device does.
        bool Start(const TCaptureFormat& AFormat, TFrameSink ASink, std::function<void()> AOnLost) override
        {
            Thread = std::this_thread::get_id();
            PaintedBefore = Painted->load();
            const int TicksBefore = Ticks->load();
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            TicksMeanwhile = Ticks->load() - TicksBefore;
            return TFakeCaptureDevice::Start(AFormat, std::move(ASink), std::move(AOnLost));
        }
        const std::atomic<bool>* Painted = nullptr;
        const std::atomic<int>* Ticks = nullptr;
        std::thread::id Thread;
        bool PaintedBefore = false;
        int TicksMeanwhile = 0;
    };
    // The window's paints, and a timer's ticks, as the main thread sees them.
    class TPaintWatch : public QObject {
    public:
        std::atomic<bool> Painted{false};
        QWidget* Window = nullptr;

    protected:
        // Marks any paint of a widget inside the watched window; returning false passes every
        // event on unchanged.
        bool eventFilter(QObject* AWatched, QEvent* AEvent) override
        {
            if (AEvent->type() == QEvent::Paint && AWatched->isWidgetType() &&
                static_cast<QWidget*>(AWatched)->window() == Window)
                Painted = true;
            return false;
        }
    } Watch;
    std::atomic<int> Ticks{0};
    TSlowDevice* Device = nullptr;
    TVideoCapForm::DeviceLister = [&] {
        std::vector<std::unique_ptr<ICaptureDevice>> List;
        auto Slow = std::make_unique<TSlowDevice>(QStringLiteral("Slow camera"),
                                                  std::vector<TCaptureFormat>{{YUYV, 640, 480, 16, 1, 30}});
        Slow->Painted = &Watch.Painted;
        Slow->Ticks = &Ticks;
        Device = Slow.get();
        List.push_back(std::move(Slow));
        return List;
    };
    Form = QVCreate<TVideoCapForm>(nullptr);
    Watch.Window = Form;
    qApp->installEventFilter(&Watch);
    bool BusyShown = false;
    QTimer Ticker;
    // Every 20 ms, counts a tick and looks for a visible busy dialog with the starting text. Ticks
    // can only advance during Start's sleep if the main event loop keeps running.
    QObject::connect(&Ticker, &QTimer::timeout, [&] {
        ++Ticks;
        for (QWidget* Window : QApplication::topLevelWidgets())
            if (auto* Busy = qobject_cast<QProgressDialog*>(Window))
                BusyShown = BusyShown ||
                            (Busy->isVisible() && Busy->labelText() == QStringLiteral(u"正在启动摄像头，请稍候……"));
    });
    Ticker.start(20);

    Form->show();
    // No direct tmStartTimer call: the form starts the camera on its own once shown, and the wait
    // allows up to 5000 ms.
    EXPECT_TRUE(WaitFor([&] { return Form->GetRunning(); }, 5000));
    qApp->removeEventFilter(&Watch);
    ASSERT_NE(Device, nullptr);
    EXPECT_EQ(Device->Starts, 1);
    EXPECT_TRUE(Device->PaintedBefore) << "the camera started before the window was painted";
    EXPECT_NE(Device->Thread, std::this_thread::get_id()) << "the camera started on the main thread";
    // A 700 ms sleep at 20 ms per tick is about 35 ticks. A floor of 10 allows for a slow machine
    // and still rules out a blocked main thread.
    EXPECT_GE(Device->TicksMeanwhile, 10) << "the main thread waited for the camera";
    EXPECT_TRUE(BusyShown);
}

// Another format chosen while the camera starts is started once that start has ended, never beside it.
TEST_F(VideoCapFrmTest, AFormatChosenWhileTheCameraStartsIsStartedAfterIt)
{
    struct TSlowDevice : TFakeCaptureDevice {
        using TFakeCaptureDevice::TFakeCaptureDevice;
        // Sets Starting, and records Overlapped if a start was already under way. It then blocks
        // until Release or 5 s, so a second start can overlap only if the form launches it beside
        // the first.
        bool Start(const TCaptureFormat& AFormat, TFrameSink ASink, std::function<void()> AOnLost) override
        {
            Overlapped = Overlapped || Starting.exchange(true);
            {
                // The start lasts until the test has chosen the other format.
                std::unique_lock Lock(Mutex);
                Released.wait_for(Lock, std::chrono::seconds(5), [this] { return Chosen; });
            }
            const bool Result = TFakeCaptureDevice::Start(AFormat, std::move(ASink), std::move(AOnLost));
            Starting = false;
            return Result;
        }
        void Release()
        {
            {
                const std::lock_guard Lock(Mutex);
                Chosen = true;
            }
            Released.notify_all();
        }
        std::atomic<bool> Starting{false};
        std::atomic<bool> Overlapped{false};
        std::mutex Mutex;
        std::condition_variable Released;
        bool Chosen = false;
    };
    TSlowDevice* Device = nullptr;
    TVideoCapForm::DeviceLister = [&] {
        std::vector<std::unique_ptr<ICaptureDevice>> List;
        auto Slow = std::make_unique<TSlowDevice>(
            QStringLiteral("Slow camera"),
            std::vector<TCaptureFormat>{{YUYV, 640, 480, 16, 1, 30}, {YUYV, 320, 240, 16, 1, 30}});
        Device = Slow.get();
        List.push_back(std::move(Slow));
        return List;
    };
    Form = QVCreate<TVideoCapForm>(nullptr);
    ASSERT_NE(Device, nullptr);
    bool Chosen = false;
    QAction Item;
    Item.setData(1);
    QTimer Chooser;
    // Polls every 5 ms. Once the first start is under way, it picks format 1 and only then
    // releases that start, so the choice always falls inside it.
    QObject::connect(&Chooser, &QTimer::timeout, [&] {
        if (!Chosen && Device->Starting) {
            Chosen = true;
            Form->FormatItemClick(&Item);
            Device->Release();
        }
    });
    Chooser.start(5);
    Form->show();
    // Two starts in all: the first, then the chosen format once the first has returned; the stored
    // index follows the choice.
    ASSERT_TRUE(WaitFor([&] { return Chosen && Form->GetRunning() && Device->Starts == 2; }, 5000));
    EXPECT_FALSE(Device->Overlapped) << "the second start ran beside the first";
    EXPECT_EQ(AppInfo().GetVideoCapInfo()->GetFormatIndex(), 1);
    EXPECT_NE(Form->GetRenderer(), nullptr);
}

// A camera that goes while it starts (its loss reported before the start is through) stops as any lost camera.
TEST_F(VideoCapFrmTest, ACameraLostWhileItStartsStopsWithTheFailureText)
{
    struct TVanishingDevice : TFakeCaptureDevice {
        using TFakeCaptureDevice::TFakeCaptureDevice;
        // Reports the loss from inside Start and then returns the base result with no loss
        // callback, so the early report is the only loss the form sees.
        bool Start(const TCaptureFormat& AFormat, TFrameSink ASink, std::function<void()> AOnLost) override
        {
            AOnLost();
            return TFakeCaptureDevice::Start(AFormat, std::move(ASink), {});
        }
    };
    TVideoCapForm::DeviceLister = [] {
        std::vector<std::unique_ptr<ICaptureDevice>> List;
        List.push_back(std::make_unique<TVanishingDevice>(QStringLiteral("Camera 0"),
                                                          std::vector<TCaptureFormat>{{YUYV, 640, 480, 16, 1, 30}}));
        return List;
    };
    TBoxAnswerer Boxes;
    Form = QVCreate<TVideoCapForm>(nullptr);
    Form->tmStartTimer();
    // The early loss must still produce the failure box, and no renderer may remain, even though
    // Start itself returned success.
    ASSERT_TRUE(WaitFor([&] { return !Boxes.Texts.isEmpty(); }, 5000));
    EXPECT_EQ(Boxes.Texts.first(),
              QStringLiteral(u"启动摄像头 Camera 0 失败！请检查驱动程序是否正确，或者有别的应用程序在占用此设备。"));
    EXPECT_FALSE(Form->GetRunning());
    EXPECT_EQ(Form->GetRenderer(), nullptr);
}
