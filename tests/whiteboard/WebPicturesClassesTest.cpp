/*
 * Checks how TWebPictureTypeList::LoadCatalogue turns a JSON catalogue into categories, each with
 * its pictures. Two builders write a picture record and a category record as JSON text, and each
 * test joins them into an array, at times with a bad record among good ones. A text that is not a
 * JSON array fails and empties the list. A bad record, an oversized picture, a category past the
 * bound, an unsafe folder name or an unsafe address is only left out.
 */
#include "WebPicturesClasses.h"

#include "TestSupport.h"
#include "Velorafn.h"

#include <gtest/gtest.h>

namespace {

// Registered at static initialisation, before gtest runs any test; gtest owns the object.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// AId fills boardid and the name in boardnm, whose doubled backslash is a JSON escape, so id 8
// decodes to pics\8.png; APath goes unescaped into boardPath. The default size is nonzero because
// a size of 0 gets the picture left out.
QByteArray Picture(int AId, const char* APath, int ASize = 10)
{
    return QStringLiteral(R"({"boardid":%1,"boardtype":"png","boardnm":"pics\\%1.png","boardPath":"%2",)"
                          R"("boardcreattm":"2020-01-01","boardsize":%3})")
        .arg(AId)
        .arg(QString::fromUtf8(APath))
        .arg(ASize)
        .toUtf8();
}

// Both arguments are pasted raw, so a name may carry JSON escapes, and an empty APictures gives an
// empty boardlist.
QByteArray Category(const char* AType, const QByteArray& APictures)
{
    return "{\"ClassName\":\"TWebPictureType\",\"_type\":\"" + QByteArray(AType) + "\",\"boardlist\":[" +
           APictures + "]}";
}

// Picture 8's cache path sits under a folder named after its category and takes the extension of
// its address as written, .JPG, not the .png of its boardnm.
TEST(WebPicturesClassesTest, ACatalogueLoadsItsCategoriesAndPicturesInOrder)
{
    const QByteArray Text =
        "[" + Category("数学", Picture(7, "http://h/a/7.png") + "," + Picture(8, "https://h/b.JPG", 99)) +
        "," + Category("Physics", "") + "]";
    TWebPictureTypeList Catalogue;
    ASSERT_TRUE(Catalogue.LoadCatalogue(Text));
    ASSERT_EQ(Catalogue.Count(), 2);
    const TWebPictureType* Maths = Catalogue.Types(0);
    EXPECT_EQ(Maths->Get_type(), QStringLiteral("数学"));
    ASSERT_EQ(Maths->Getboardlist()->Count(), 2);
    const TWebPicture* Second = Maths->Getboardlist()->Pictures(1);
    EXPECT_EQ(Second->Getboardid(), 8);
    EXPECT_EQ(Second->Getboardnm(), QStringLiteral("pics\\8.png"));
    EXPECT_EQ(Second->Getboardsize(), 99);
    EXPECT_TRUE(Second->NeedDownload);
    EXPECT_EQ(Maths->PictureFile(Second),
              TVelorafn::GetAppDataPath() + QStringLiteral("WebPicLib/数学/8.JPG"));
    EXPECT_TRUE(TVelorafn::IsWebPicture(Maths->PictureFile(Second)));
    EXPECT_EQ(Catalogue.Types(1)->Getboardlist()->Count(), 0);
}

TEST(WebPicturesClassesTest, AnythingButACatalogueIsAFailureAndLoadsNothing)
{
    // In "cut short", chopped(3) drops the closing }]}, so the text ends inside the picture
    // record.
    const struct {
        const char* name;
        QByteArray Text;
    } Cases[] = {
        {"not JSON", "<html>502 Bad Gateway</html>"},
        {"cut short", "[" + Category("a", Picture(1, "http://h/1.png")).chopped(3)},
        {"an object", Category("a", Picture(1, "http://h/1.png"))},
        {"empty", ""},
    };
    for (const auto& Case : Cases) {
        TWebPictureTypeList Catalogue;
        // A good load comes first, so a Count of 0 afterwards shows that a failure empties the
        // list rather than only adding nothing.
        ASSERT_TRUE(Catalogue.LoadCatalogue("[" + Category("old", "") + "]"));
        EXPECT_FALSE(Catalogue.LoadCatalogue(Case.Text)) << Case.name;
        EXPECT_EQ(Catalogue.Count(), 0) << Case.name;
    }
    TWebPictureTypeList Empty;
    EXPECT_TRUE(Empty.LoadCatalogue("[]"));
}

TEST(WebPicturesClassesTest, ARecordOfAnotherShapeIsLeftOutAndTheRestLoads)
{
    const QByteArray Good = Picture(1, "http://h/1.png");
    const struct {
        const char* name;
        QByteArray Record; // "P" for a picture of category "a", else a category
        int Categories;
        int Pictures; // of the first category
    } Cases[] = {
        {"a number among the categories", "5", 2, 1},
        {"category without pictures", R"({"_type":"x"})", 2, 1},
        {"category name a number", R"({"_type":5,"boardlist":[]})", 2, 1},
        {"pictures not an array", R"({"_type":"x","boardlist":{}})", 2, 1},
        {"picture without size", R"(P{"boardid":2,"boardPath":"http://h/2.png"})", 2, 1},
        {"picture id a text", R"(P{"boardid":"2","boardPath":"http://h/2.png","boardsize":3})", 2, 1},
        {"picture a text", R"(P"http://h/2.png")", 2, 1},
        {"picture address a number", R"(P{"boardid":2,"boardPath":7,"boardsize":3})", 2, 1},
        {"a good picture", "P" + Picture(2, "http://h/2.png"), 2, 2},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.name);
        // A record starting with P, cut off by mid(1), goes after Good inside category a; any
        // other record goes in as a category between a and b. Example: the number case gives
        // [{a,[Good]},5,{b,[Good]}], and only the 5 is left out.
        const bool InCategory = Case.Record.startsWith('P');
        const QByteArray Text = "[" + Category("a", InCategory ? Good + "," + Case.Record.mid(1) : Good) + "," +
                                (InCategory ? QByteArray() : Case.Record + ",") + Category("b", Good) + "]";
        TWebPictureTypeList Catalogue;
        ASSERT_TRUE(Catalogue.LoadCatalogue(Text));
        ASSERT_EQ(Catalogue.Count(), Case.Categories);
        EXPECT_EQ(Catalogue.Types(0)->Get_type(), QStringLiteral("a"));
        EXPECT_EQ(Catalogue.Types(1)->Get_type(), QStringLiteral("b"));
        EXPECT_EQ(Catalogue.Types(0)->Getboardlist()->Count(), Case.Pictures);
        EXPECT_EQ(Catalogue.Types(0)->Getboardlist()->Pictures(0)->Getboardid(), 1);
    }
}

TEST(WebPicturesClassesTest, PicturesOverTheCapAndCategoriesPastTheBoundAreLeftOut)
{
    const int Cap = TWebPictureTypeList::MaxPictureSize;
    // Sizes at MaxPictureSize, one over it, and the largest 32-bit int: only the first stays, so
    // the cap includes its own value. The array stays open for the loop.
    QByteArray Text = "[" + Category("0", Picture(1, "http://h/1.png", Cap) + "," +
                                              Picture(2, "http://h/2.png", Cap + 1) + "," +
                                              Picture(3, "http://h/3.png", 2147483647));
    // Category 0 plus MaxCategories more is one past the bound, so the last kept is named
    // MaxCategories - 1.
    for (int I = 1; I <= TWebPictureTypeList::MaxCategories; ++I)
        Text += "," + Category(QByteArray::number(I).constData(), "");
    TWebPictureTypeList Catalogue;
    ASSERT_TRUE(Catalogue.LoadCatalogue(Text + "]"));
    ASSERT_EQ(Catalogue.Count(), TWebPictureTypeList::MaxCategories);
    EXPECT_EQ(Catalogue.Types(Catalogue.Count() - 1)->Get_type(),
              QString::number(TWebPictureTypeList::MaxCategories - 1))
        << "the first ones are kept";
    ASSERT_EQ(Catalogue.Types(0)->Getboardlist()->Count(), 1);
    EXPECT_EQ(Catalogue.Types(0)->Getboardlist()->Pictures(0)->Getboardsize(), Cap);
}

TEST(WebPicturesClassesTest, ACatalogueOverHttpsFetchesItsPicturesOverHttps)
{
    const QByteArray Text = "[" + Category("c", Picture(1, "http://h/1.png") + "," +
                                                    Picture(2, "HTTP://h:8080/2.png") + "," +
                                                    Picture(3, "https://h/3.png")) + "]";
    // With Secure true, http in any letter case, port kept, becomes https, and https stays as it
    // is. QUrl lower-cases the scheme, hence http from HTTP when not secure.
    for (const bool Secure : {false, true}) {
        SCOPED_TRACE(Secure ? "over https" : "over http");
        TWebPictureTypeList Catalogue;
        ASSERT_TRUE(Catalogue.LoadCatalogue(Text, Secure));
        const TWebPictureList* Pictures = Catalogue.Types(0)->Getboardlist();
        ASSERT_EQ(Pictures->Count(), 3);
        EXPECT_EQ(Pictures->Pictures(0)->Url().toEncoded(),
                  QByteArray(Secure ? "https://h/1.png" : "http://h/1.png"));
        EXPECT_EQ(Pictures->Pictures(1)->Url().toEncoded(),
                  QByteArray(Secure ? "https://h:8080/2.png" : "http://h:8080/2.png"));
        EXPECT_EQ(Pictures->Pictures(2)->Url().toEncoded(), QByteArray("https://h/3.png"));
    }
}

TEST(WebPicturesClassesTest, CategoryNamesThatWouldLeaveTheLibraryAreLeftOut)
{
    const struct {
        const char* name;
        const char* Type;
        bool Kept;
    } Cases[] = {{"plain", "Chemistry", true},   {"with a dot", "v1.2", true},
                 {"parent", "..", false},        {"parent inside", "a..b", false},
                 {"slash", "a/b", false},        {"absolute", "/etc", false},
                 {"backslash", "a\\\\b", false}, {"NUL", "a\\u0000b", false},
                 {"own folder", ".", false},     {"empty", "", false}};
    for (const auto& Case : Cases) {
        TWebPictureTypeList Catalogue;
        ASSERT_TRUE(Catalogue.LoadCatalogue("[" + Category(Case.Type, Picture(1, "http://h/1.png")) + "," +
                                            Category("next", "") + "]"))
            << Case.name;
        // A left-out category takes its picture with it, and next still loads, moving to index 0.
        ASSERT_EQ(Catalogue.Count(), Case.Kept ? 2 : 1) << Case.name;
        EXPECT_EQ(Catalogue.Types(Case.Kept ? 1 : 0)->Get_type(), QStringLiteral("next")) << Case.name;
    }
}

TEST(WebPicturesClassesTest, PicturesWithUnsafeExtensionsOrAddressesAreLeftOut)
{
    const struct {
        const char* name;
        const char* Path;
        int Size;
        const char* Extension; // null: left out
        const char* Url;
    } Cases[] = {
        {"plain", "http://h/p/1.png", 10, ".png", "http://h/p/1.png"},
        {"https", "https://h/p/1.JPG", 10, ".JPG", "https://h/p/1.JPG"},
        {"no extension", "http://h/p/pic", 10, "", "http://h/p/pic"},
        {"blanks and Chinese are encoded", "http://h/图 1.png", 10, ".png", "http://h/%E5%9B%BE%201.png"},
        {"query kept", "http://h/get?id=1&x=.png", 10, ".png", "http://h/get?id=1&x=.png"},
        {"a dot before a slash", "http://h.example/pic", 10, nullptr, nullptr},
        {"a dot in a folder", "http://h/a.b/c", 10, nullptr, nullptr},
        {"file scheme", "file:///etc/passwd.png", 10, nullptr, nullptr},
        {"ftp", "ftp://h/1.png", 10, nullptr, nullptr},
        {"no host", "http:///1.png", 10, nullptr, nullptr},
        {"relative", "1.png", 10, nullptr, nullptr},
        {"no size", "http://h/1.png", 0, nullptr, nullptr},
    };
    for (const auto& Case : Cases) {
        TWebPictureTypeList Catalogue;
        ASSERT_TRUE(Catalogue.LoadCatalogue(
            "[" + Category("c", Picture(1, Case.Path, Case.Size) + "," + Picture(2, "http://h/2.png")) + "]"))
            << Case.name;
        const TWebPictureList* Pictures = Catalogue.Types(0)->Getboardlist();
        // Picture 2 is good and comes last, so it ends the list either way. Left out: a scheme
        // other than http or https, no host, a relative path, a size of 0, or a dot before the
        // last slash, as in host h.example.
        ASSERT_EQ(Pictures->Count(), Case.Extension ? 2 : 1) << Case.name;
        EXPECT_EQ(Pictures->Pictures(Pictures->Count() - 1)->Getboardid(), 2) << Case.name;
        if (!Case.Extension)
            continue;
        // No dot after the last slash gives an empty extension; the query case ends in x=.png,
        // giving .png, and its query stays in the URL.
        EXPECT_EQ(Pictures->Pictures(0)->Extension(), QString::fromUtf8(Case.Extension)) << Case.name;
        EXPECT_EQ(Pictures->Pictures(0)->Url().toEncoded(), QByteArray(Case.Url)) << Case.name;
    }
}

} // namespace
