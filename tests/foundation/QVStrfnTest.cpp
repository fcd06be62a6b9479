#include "QVStrfn.h"

#include <gtest/gtest.h>

TEST(QVStrfnTest, IndexOfStr)
{
    struct TCase {
        QString Text;
        QStringList Items;
        bool CaseSensitive;
        int Expected;
    } Cases[] = {
        {"beta", {"alpha", "gamma", "BETA"}, false, 2},
        {"beta", {"alpha", "gamma", "BETA"}, true, -1},
        {"b", {"B", "b"}, false, 0},
        {"b", {"B", "b"}, true, 1},
        {"Ärger", {"x", "äRGER"}, false, 1},
        {"", {"a", ""}, true, 1},
        {"beta", {"betamax", "bet"}, false, -1},
        {"beta", {}, false, -1},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TQVStrfn::IndexOfStr(Case.Text, Case.Items, Case.CaseSensitive), Case.Expected)
            << Case.Text.toStdString() << " in " << Case.Items.join(u',').toStdString();
}

TEST(QVStrfnTest, FormatOneReplacesOnlyTheFirstOfItsConversion)
{
    struct TCase {
        const char* name;
        QString Format;
        QChar Conversion;
        QString Expected;
    } Cases[] = {
        {"page number", QStringLiteral("第 %d 页"), u'd', QStringLiteral("第 7 页")},
        {"file name", QStringLiteral("打开文件 %s 失败。"), u's', QStringLiteral("打开文件 7 失败。")},
        {"second one kept", "%d of %d", u'd', "7 of %d"},
        {"other conversions kept", "%s %d", u'd', "%s 7"},
        {"percent signs", "100%% %d%%", u'd', "100% 7%"},
        {"no conversion", "plain", u'd', "plain"},
        {"lone percent at the end", "%d %", u'd', "7 %"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TQVStrfn::FormatOne(Case.Format, Case.Conversion, QStringLiteral("7")), Case.Expected)
            << Case.name;
}
