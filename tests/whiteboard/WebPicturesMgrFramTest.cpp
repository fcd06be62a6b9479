/*
 * Runs the web picture library pane against a local HTTP server that answers /webpics.json with a
 * catalogue built from the Catalogue map, and any other target from Served or with 404. SetUp
 * empties the picture cache, stores the server's address as ServiceUrl and registers three
 * pictures in each of two categories, all with the same bytes. Tests open the pane and wait until
 * its sections list their files. They then check requests, the cache, section layout and clicks,
 * failures, a restart from the cache and destruction mid-transfer.
 */
#include "WebPicturesMgrFram.h"

#include "HttpTestServer.h"
#include "PaneFixtures.h"
#include "QVCreate.h"
#include "RegistryStore.h"
#include "TestSupport.h"
#include "ThumbImageList.h"
#include "ThumbListView.h"
#include "VeloraService.h"
#include "Velorafn.h"
#include "WBController.h"
#include "WebPicturesClasses.h"
#include "WebPicturesFetch.h"
#include "WebPicturesFram.h"

#include <QLabel>
#include <QMouseEvent>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// The status text expected after any catalogue failure; while it shows, a click on the label
// retries.
const QString Failure = QStringLiteral("下载网络图片失败，请重试");

THttpTestReply Reply(int AStatus, const QByteArray& ABody)
{
    THttpTestReply Result;
    Result.Status = AStatus;
    Result.Body = ABody;
    return Result;
}

// The library's web server: the catalogue and its pictures, each served as the test says.
class WebPicturesMgrFramTest : public ::testing::Test {
protected:
    // Removing the cache folder first means every test starts with nothing cached. The 6x4 picture
    // is written once, and its bytes serve as each picture's body and as the expected cache
    // content.
    void SetUp() override
    {
        QDir(WebPicLibPath()).removeRecursively();
        TRegistryStore Store;
        ASSERT_TRUE(Store.OpenKey(QLatin1String(VeloraSupportKey), true));
        ASSERT_TRUE(Store.WriteString(QStringLiteral("ServiceUrl"), Server.Url() + u'/'));
        const QString Source = FDir.filePath(QStringLiteral("p.png"));
        ASSERT_TRUE(WritePicture(Source, QSize(6, 4)));
        PictureBytes = ReadFile(Source);
        // Ids are built as text and parsed: 动物 gets 101 to 103 and Plants 201 to 203. Type[0] is
        // the first UTF-8 byte, so only the ASCII name can match 'P'.
        for (const char* Type : {"动物", "Plants"})
            for (int I = 1; I <= 3; ++I)
                AddPicture(Type, QStringLiteral("%1%2").arg(Type[0] == 'P' ? 20 : 10).arg(I).toInt());
    }
    void TearDown() override
    {
        Pane.reset();
        WebPicturesPool().waitForDone();
        QApplication::processEvents();
    }

    // boardsize is the true byte count, so a shorter or longer body differs from it, and boardnm
    // decodes to pics\<id> 名.png, whose last part becomes the listed name. Example: AId 202 is
    // served at /pics/202.png.
    void AddPicture(const char* AType, int AId)
    {
        const QByteArray Path = "/pics/" + QByteArray::number(AId) + ".png";
        Served.insert(Path, Reply(200, PictureBytes));
        Catalogue[QString::fromUtf8(AType)].append(
            QStringLiteral(
                R"({"boardid":%1,"boardtype":"png","boardnm":"pics\\%1 名.png","boardPath":"%2%3",)"
                R"("boardcreattm":"","boardsize":%4})")
                .arg(AId)
                .arg(Server.Url(), QString::fromLatin1(Path))
                .arg(PictureBytes.size()));
    }
    // Categories go in a fixed order rather than the QMap's, which would put Plants before 动物, so
    // section 0 is always 动物; a category with no records gets an empty boardlist.
    QByteArray CatalogueText() const
    {
        QStringList Types;
        for (const QString& Type : {QStringLiteral("动物"), QStringLiteral("Plants")})
            Types.append(QStringLiteral(R"({"ClassName":"TWebPictureType","_type":"%1","boardlist":[%2]})")
                             .arg(Type, Catalogue.value(Type).join(u',')));
        return "[" + Types.join(u',').toUtf8() + "]";
    }
    QString Cached(const char* AType, int AId) const
    {
        return WebPicLibPath() + QString::fromUtf8(AType) + QStringLiteral("/%1.png").arg(AId);
    }
    QStringList PictureRequests() const
    {
        QStringList Result;
        for (const THttpTestRequest& Request : Server.Requests)
            if (Request.Target.startsWith("/pics/"))
                Result.append(QString::fromLatin1(Request.Target));
        return Result;
    }
    void OpenPane()
    {
        Pane.reset(QVCreate<TWebPicturesMgrFrame>(nullptr, &Controller));
        Pane->resize(255, 500);
    }
    bool AllListed(int ACount)
    {
        return WaitFor([&] {
            return Pane->GetFrames().size() == 2 && Pane->GetFrames()[0]->GetFiles().size() == ACount &&
                   Pane->GetFrames()[1]->GetFiles().size() == ACount;
        });
    }

    QTemporaryDir FDir;
    QByteArray PictureBytes;
    QMap<QString, QStringList> Catalogue;
    QMap<QByteArray, THttpTestReply> Served;
    // Runs on each request and reads Catalogue and Served as they are then. Declared after both,
    // it is built after them and destroyed before them.
    THttpTestServer Server{[this](const THttpTestRequest& ARequest) {
        if (ARequest.Target == "/webpics.json")
            return Reply(200, CatalogueText());
        return Served.value(ARequest.Target, Reply(404, "missing"));
    }};
    TWBController Controller;
    // Declared after Controller, so the pane, built with the controller's address, is destroyed
    // first.
    std::unique_ptr<TWebPicturesMgrFrame> Pane;
};

TEST_F(WebPicturesMgrFramTest, TheCatalogueBecomesSectionsWhosePicturesAreCachedAndListed)
{
    OpenPane();
    // The loading text shows as soon as the pane is built, before any reply.
    EXPECT_EQ(Pane->lblStatus->text(), QStringLiteral("正在下载图片库，请稍候......"));
    ASSERT_TRUE(AllListed(3));
    EXPECT_EQ(Server.Requests.first().Target, QByteArray("/webpics.json"));
    EXPECT_FALSE(Pane->lblStatus->isVisible());
    const TWebPicturesFrame* Animals = Pane->GetFrames()[0];
    EXPECT_EQ(Animals->GetPictureType()->Get_type(), QStringLiteral("动物"));
    EXPECT_EQ(Animals->GetFiles(),
              QStringList({Cached("动物", 101), Cached("动物", 102), Cached("动物", 103)}));
    EXPECT_EQ(ReadFile(Cached("Plants", 203)), PictureBytes);
    EXPECT_TRUE(TVelorafn::IsWebPicture(Cached("Plants", 203)));
    EXPECT_EQ(Animals->lvFiles->model()->index(0, 0).data().toString(), QStringLiteral("101 名.png"));

    // The first section is open; the other one shows its title bar at the bottom.
    EXPECT_EQ(Pane->GetActiveFrame(), Animals);
    const TWebPicturesFrame* Plants = Pane->GetFrames()[1];
    // The open section takes the height less the other's title bar: with title height T, 动物 spans
    // 0 to 500 - T and Plants the last T. A left release on Plants' title button swaps them.
    EXPECT_EQ(Animals->geometry(), QRect(0, 0, 255, 500 - Plants->TitleHeight()));
    EXPECT_EQ(Plants->geometry(), QRect(0, 500 - Plants->TitleHeight(), 255, Plants->TitleHeight()));
    QMouseEvent Click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Plants->pbTitle, &Click);
    EXPECT_EQ(Pane->GetActiveFrame(), Plants);
    EXPECT_EQ(Animals->geometry(), QRect(0, 0, 255, Animals->TitleHeight()));
    EXPECT_EQ(Plants->geometry(), QRect(0, Animals->TitleHeight(), 255, 500 - Animals->TitleHeight()));

    // Shown and waited on so row 1 has a place to double-click; the second Plants file, 202, then
    // becomes the picture tool's file.
    Pane->show();
    ASSERT_TRUE(WaitFor(
        [&] { return Plants->lvFiles->visualRect(Plants->lvFiles->model()->index(1, 0)).isValid(); }));
    DoubleClick(Plants->lvFiles, 1);
    EXPECT_EQ(Controller.GetTool(), wtGraphic);
    EXPECT_EQ(Controller.GetPicFile(), Cached("Plants", 202));
}

TEST_F(WebPicturesMgrFramTest, TheSectionsShareOneThumbnailLoader)
{
    OpenPane();
    ASSERT_TRUE(AllListed(3));
    // One thumbnail list sits under the whole pane, and its files include each section's first, so
    // the sections share it.
    const QList<TThumbImageList*> Lists = Pane->findChildren<TThumbImageList*>();
    ASSERT_EQ(Lists.size(), 1);
    for (TWebPicturesFrame* Frame : Pane->GetFrames()) {
        // The shared list answers for every section's files.
        EXPECT_FALSE(Frame->lvFiles->model()->index(0, 0).data(Qt::DecorationRole).isNull());
        int Index = 0;
        EXPECT_TRUE(Lists[0]->GetFiles().Find(Frame->GetFiles().first(), Index));
    }
}

TEST_F(WebPicturesMgrFramTest, WithoutAServiceAddressNothingIsRequested)
{
    TRegistryStore Store;
    ASSERT_TRUE(Store.OpenKey(QLatin1String(VeloraSupportKey), true));
    // An empty ServiceUrl must end in the failure text with no request; the pool wait and event
    // pass let late work finish before Requests is checked.
    ASSERT_TRUE(Store.WriteString(QStringLiteral("ServiceUrl"), QString()));
    OpenPane();
    ASSERT_TRUE(WaitFor([&] { return Pane->lblStatus->text() == Failure; }));
    WebPicturesPool().waitForDone();
    QApplication::processEvents();
    EXPECT_TRUE(Server.Requests.isEmpty());
}

TEST_F(WebPicturesMgrFramTest, ARestartFromTheCacheFetchesOnlyTheCatalogueAndABrokenFileAgain)
{
    OpenPane();
    ASSERT_TRUE(AllListed(3));
    ASSERT_EQ(PictureRequests().size(), 6);
    Pane.reset();
    Server.Requests.clear();
    // 102 rewritten a byte short no longer matches its boardsize.
    ASSERT_TRUE(WriteFile(Cached("动物", 102), PictureBytes.left(PictureBytes.size() - 1)));

    OpenPane();
    ASSERT_TRUE(AllListed(3));
    // The cached ones were listed at once, the broken one followed.
    EXPECT_EQ(Pane->GetFrames()[0]->GetFiles(),
              QStringList({Cached("动物", 101), Cached("动物", 103), Cached("动物", 102)}));
    // Only 102 is fetched again, and its new copy is whole.
    EXPECT_EQ(PictureRequests(), QStringList({QStringLiteral("/pics/102.png")}));
    EXPECT_EQ(ReadFile(Cached("动物", 102)), PictureBytes);
}

TEST_F(WebPicturesMgrFramTest, AFailedOrCutPictureIsNeitherCachedNorListedAndTheSectionGoesOn)
{
    // A 404, a body five bytes short and one four bytes long each fail against boardsize; none may
    // be written, and the other pictures in each section still load.
    Served["/pics/101.png"] = Reply(404, "missing");
    Served["/pics/102.png"] = Reply(200, PictureBytes.left(PictureBytes.size() - 5));
    Served["/pics/201.png"] = Reply(200, PictureBytes + "more");
    OpenPane();
    ASSERT_TRUE(WaitFor([&] {
        return Pane->GetFrames().size() == 2 && Pane->GetFrames()[0]->GetFiles().size() == 1 &&
               Pane->GetFrames()[1]->GetFiles().size() == 2;
    }));
    // Waiting on the pool and events after the counts match lets any late write of a failed file
    // show up.
    WebPicturesPool().waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(Pane->GetFrames()[0]->GetFiles(), QStringList({Cached("动物", 103)}));
    EXPECT_EQ(Pane->GetFrames()[1]->GetFiles(), QStringList({Cached("Plants", 202), Cached("Plants", 203)}));
    for (const QString& Missing : {Cached("动物", 101), Cached("动物", 102), Cached("Plants", 201)})
        EXPECT_FALSE(QFileInfo::exists(Missing)) << Missing.toStdString();
}

TEST_F(WebPicturesMgrFramTest, ABadCatalogueShowsTheRetryTextAndAClickFetchesItAgain)
{
    const struct {
        const char* name;
        THttpTestReply Answer;
    } Cases[] = {{"error status", Reply(404, "[]")},
                 {"empty reply", Reply(200, "")},
                 {"not JSON", Reply(200, "<html>oops</html>")},
                 {"not the expected shape", Reply(200, R"({"_type":"a","boardlist":[]})")}};
    for (const auto& Case : Cases) {
        // A fresh server per case answers every request with the case's reply; the last case is an
        // object where an array is expected.
        THttpTestServer Bad([&](const THttpTestRequest&) { return Case.Answer; });
        TRegistryStore Store;
        ASSERT_TRUE(Store.OpenKey(QLatin1String(VeloraSupportKey), true));
        ASSERT_TRUE(Store.WriteString(QStringLiteral("ServiceUrl"), Bad.Url()));
        OpenPane();
        ASSERT_TRUE(WaitFor([&] { return Pane->lblStatus->text() == Failure; })) << Case.name;
        // The label stays shown with a pointing-hand cursor for the retry, and no section or
        // category is kept.
        EXPECT_FALSE(Pane->lblStatus->isHidden()) << Case.name;
        EXPECT_EQ(Pane->lblStatus->cursor().shape(), Qt::PointingHandCursor) << Case.name;
        EXPECT_TRUE(Pane->GetFrames().isEmpty()) << Case.name;
        EXPECT_EQ(Pane->GetCatalogue()->Count(), 0) << Case.name;
    }

    ASSERT_TRUE(TRegistryStore().OpenKey(QLatin1String(VeloraSupportKey), true));
    TRegistryStore Store;
    Store.OpenKey(QLatin1String(VeloraSupportKey), true);
    // The address goes back to the good server before a left release on the label restarts the
    // load, shown by the loading text at once.
    Store.WriteString(QStringLiteral("ServiceUrl"), Server.Url());
    QMouseEvent Click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Pane->lblStatus, &Click);
    EXPECT_EQ(Pane->lblStatus->text(), QStringLiteral("正在下载图片库，请稍候......"));
    ASSERT_TRUE(AllListed(3));
}

// The server holds each reply until the pane is gone, then sends it whole: only the abort keeps it out.
// Run under ASan as well.
TEST_F(WebPicturesMgrFramTest, ThePaneDestroyedMidRequestGetsNothing)
{
    // The pane goes while the server holds a reply; the transfer under way ends (the client closes its
    // connection before any reply), then the reply is sent.
    auto CloseWhileHeld = [&](THttpTestServer& AServer) {
        OpenPane();
        // HeldOpen counts connections waiting on a held reply. Its drop to 0 after the pane goes
        // shows the client closed the connection, and only then is the reply released.
        ASSERT_TRUE(WaitFor([&] { return AServer.HeldOpen() == 1; }));
        Pane.reset();
        EXPECT_TRUE(WaitFor([&] { return AServer.HeldOpen() == 0; }));
        AServer.Release();
        WebPicturesPool().waitForDone();
        QApplication::processEvents();
    };
    // The first round holds the catalogue itself, so no picture may ever be requested.
    THttpTestReply HeldCatalogue = Reply(200, CatalogueText());
    HeldCatalogue.Held = true;
    THttpTestServer Slow([&](const THttpTestRequest&) { return HeldCatalogue; });
    TRegistryStore Store;
    ASSERT_TRUE(Store.OpenKey(QLatin1String(VeloraSupportKey), true));
    ASSERT_TRUE(Store.WriteString(QStringLiteral("ServiceUrl"), Slow.Url()));
    CloseWhileHeld(Slow);
    EXPECT_TRUE(PictureRequests().isEmpty());

    Store.WriteString(QStringLiteral("ServiceUrl"), Server.Url());
    THttpTestReply HeldPicture = Reply(200, PictureBytes);
    HeldPicture.Held = true;
    // The second round holds only 202, so the pane is destroyed while it is in transfer; 203 is
    // then expected never to be requested.
    Served["/pics/202.png"] = HeldPicture;
    CloseWhileHeld(Server);
    // Neither the picture under way nor the section's next one reaches the cache.
    EXPECT_FALSE(QFileInfo::exists(Cached("Plants", 202)));
    EXPECT_FALSE(PictureRequests().contains(QStringLiteral("/pics/203.png")));
    EXPECT_FALSE(QFileInfo::exists(Cached("Plants", 203)));
}

} // namespace
