/*
 * Tests the file-system pane against a temporary folder holding four pictures with mixed-case
 * extensions, two other files, and a folder named like a picture that holds one more picture. Each
 * frame comes from MakeFrame, bound to the fixture's controller and pointed at that folder. The
 * stored filter lives in the application info and outlives a test, so SetUp resets it to pictures
 * only before it writes the files. The tests cover filtering, when the list is rebuilt, keeping
 * the chosen filter, arming the picture tool by double click, and what a dragged item carries.
 */
#include "FileSystemFram.h"

#include "PaneFixtures.h"
#include "QVCreate.h"
#include "TestSupport.h"
#include "ThumbImageList.h"
#include "ThumbListView.h"
#include "VeloraInfos.h"
#include "WBCanvas.h"
#include "WBFile.h"
#include "WBPages.h"

#include <QComboBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

class FileSystemFramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetStoredFilter(TFileSystemFrameInfo::fsfeOnlyPicFiles);
        for (const char* Name : {"b.png", "PHOTO.JPG", "c.jpeg", "d.gif"})
            ASSERT_TRUE(WritePicture(Path(Name), QSize(4, 4)));
        ASSERT_TRUE(WriteFile(Path("notes.txt"), "text"));
        ASSERT_TRUE(WriteFile(Path("README"), "text"));
        // A directory with a picture extension checks that folders are left out under either
        // filter; the picture inside it serves the folder-change case.
        ASSERT_TRUE(QDir().mkpath(Path("folder.png")));
        ASSERT_TRUE(WritePicture(Path("folder.png/inner.png"), QSize(4, 4)));
    }

    static void SetStoredFilter(TFileSystemFrameInfo::TFileSystemFilterEnum AFilter)
    {
        AppInfo().GetFileSystemFrameInfo()->SetFilter(AFilter);
    }
    QString Path(const char* AName) const { return FDir.filePath(QString::fromUtf8(AName)); }
    QStringList Paths(std::initializer_list<const char*> ANames) const
    {
        QStringList Result;
        for (const char* Name : ANames)
            Result.append(Path(Name));
        return Result;
    }
    std::unique_ptr<TFileSystemFrame> MakeFrame()
    {
        std::unique_ptr<TFileSystemFrame> Frame(QVCreate<TFileSystemFrame>(nullptr, &Controller));
        Frame->SetSelectedFolder(FDir.path());
        return Frame;
    }

    QTemporaryDir FDir;
    // Canvas is declared after Controller because it takes the controller's address when it is
    // built. Members are destroyed in reverse order, so the canvas goes first.
    TWBController Controller;
    TWBCanvas Canvas{&Controller};
};

// The expected lists put PHOTO.JPG ahead of b.png, so the ordering is case-sensitive. Filter index
// 0 lists pictures and index 1 lists all files; folder.png appears under neither.
TEST_F(FileSystemFramTest, TheFilterListsPicturesOrAllFilesWithoutFolders)
{
    const auto Frame = MakeFrame();
    const struct {
        const char* name;
        int Filter;
        QStringList Files;
    } Cases[] = {
        {"only pictures, upper-case extensions too", 0, Paths({"PHOTO.JPG", "b.png", "c.jpeg", "d.gif"})},
        {"all files", 1, Paths({"PHOTO.JPG", "README", "b.png", "c.jpeg", "d.gif", "notes.txt"})},
        {"back to pictures", 0, Paths({"PHOTO.JPG", "b.png", "c.jpeg", "d.gif"})},
    };
    for (const auto& Case : Cases) {
        Frame->cbxFilters->setCurrentIndex(Case.Filter);
        EXPECT_EQ(Frame->GetFiles(), Case.Files) << Case.name;
        EXPECT_EQ(Frame->lvFiles->model()->rowCount(), Case.Files.size()) << Case.name;
        EXPECT_EQ(Frame->lvFiles->model()->index(0, 0).data().toString(), QStringLiteral("PHOTO.JPG"))
            << Case.name;
    }
}

// late.png is written after the first listing. Choosing the same folder again and calling
// RefreshFileList neither reset the model nor pick up the new file, while a filter change or a
// different folder each reset it exactly once.
TEST_F(FileSystemFramTest, OnlyANewFolderOrANewFilterListsAgain)
{
    const auto Frame = MakeFrame();
    int Listings = 0;
    QObject::connect(Frame->lvFiles->model(), &QAbstractItemModel::modelReset, [&] { ++Listings; });
    ASSERT_TRUE(WritePicture(Path("late.png"), QSize(4, 4)));
    Frame->SetSelectedFolder(FDir.path());
    Frame->RefreshFileList();
    EXPECT_EQ(Listings, 0);
    EXPECT_FALSE(Frame->GetFiles().contains(Path("late.png")));

    Frame->cbxFilters->setCurrentIndex(1);
    EXPECT_EQ(Listings, 1);
    EXPECT_TRUE(Frame->GetFiles().contains(Path("late.png")));

    Frame->SetSelectedFolder(Path("folder.png"));
    EXPECT_EQ(Listings, 2);
    EXPECT_EQ(Frame->GetFiles(), Paths({"folder.png/inner.png"}));
}

// Changing the combo stores the filter at once. A freshly created TAppInfo reads the same value
// back, and a new frame starts with it selected.
TEST_F(FileSystemFramTest, TheChosenFilterIsStoredAndRestored)
{
    {
        const auto Frame = MakeFrame();
        EXPECT_EQ(Frame->cbxFilters->currentIndex(), 0);
        Frame->cbxFilters->setCurrentIndex(1);
    }
    EXPECT_EQ(AppInfo().GetFileSystemFrameInfo()->GetFilter(), TFileSystemFrameInfo::fsfeAllFiles);
    const auto Saved = TBaseAppInfo::Create<TAppInfo>();
    EXPECT_EQ(Saved->GetFileSystemFrameInfo()->GetFilter(), TFileSystemFrameInfo::fsfeAllFiles);

    const auto Frame = MakeFrame();
    EXPECT_EQ(Frame->cbxFilters->currentIndex(), 1);
    EXPECT_TRUE(Frame->GetFiles().contains(Path("notes.txt")));
}

// The controller takes ownership of a board with one page. Row 1 is b.png because PHOTO.JPG sorts
// first. The press, release, double-click, release sequence matches what Qt delivers for a real
// double click.
TEST_F(FileSystemFramTest, ADoubleClickArmsThePictureToolAndTheNextStrokePlacesThePicture)
{
    auto Board = std::make_unique<TWBFile>();
    Board->GetPages()->Add(new TWBPage);
    Controller.SetWBFile(std::move(Board));
    Canvas.resize(400, 300);
    Canvas.show();
    const auto Frame = MakeFrame();
    Frame->resize(265, 582);
    Frame->show();
    QListView* View = Frame->lvFiles;
    const QModelIndex Item = View->model()->index(1, 0);
    ASSERT_TRUE(WaitFor([&] { return View->visualRect(Item).isValid(); }));
    const QPoint Centre = View->visualRect(Item).center();
    for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        SendMouse(View->viewport(), Type, Centre);
    EXPECT_EQ(Controller.GetTool(), wtGraphic);
    EXPECT_EQ(Controller.GetPicFile(), Path("b.png"));
    EXPECT_EQ(Frame->lvFiles->SelectedFile(), Path("b.png"));

    const TMetaList* Metas = Controller.GetWBFile()->GetPage(0)->GetMetas();
    ASSERT_EQ(Metas->Count(), 0);
    for (const auto& [Type, Pos] :
         {std::pair{QEvent::MouseButtonPress, QPoint(50, 50)}, std::pair{QEvent::MouseMove, QPoint(120, 110)},
          std::pair{QEvent::MouseButtonRelease, QPoint(150, 130)}})
        SendMouse(&Canvas, Type, Pos);
    EXPECT_EQ(Metas->Count(), 1);
}

// Row 1 is b.png. The first decoration is a 64 by 64 icon, and the test waits for the loaded
// thumbnail to replace it before checking the thumbnail's centre pixels.
TEST_F(FileSystemFramTest, AFileLeavesAsAFileUrlWithItsThumbnail)
{
    const auto Frame = MakeFrame();
    TThumbListModel* Model = Frame->lvFiles->Model();
    const QModelIndex Item = Model->index(1, 0);
    const std::unique_ptr<QMimeData> Data(Model->mimeData({Item}));
    ASSERT_TRUE(Data);
    EXPECT_EQ(Data->urls(), QList<QUrl>({QUrl::fromLocalFile(Path("b.png"))}));
    EXPECT_EQ(Model->supportedDragActions(), Qt::CopyAction);
    // The icon comes at once; the picture replaces it once the loader has read it.
    const QImage Icon = Item.data(Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(Icon.size(), QSize(64, 64));
    ASSERT_TRUE(WaitFor([&] { return Item.data(Qt::DecorationRole).value<QImage>() != Icon; }));
    EXPECT_TRUE(AllPixels(Item.data(Qt::DecorationRole).value<QImage>(), QRect(30, 30, 4, 4), Qt::red));
}

} // namespace
