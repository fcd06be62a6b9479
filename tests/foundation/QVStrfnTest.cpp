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

TEST(QVStrfnTest, TrimTakesSpacesAndControlCharactersOffBothEnds)
{
    struct TCase {
        const char* name;
        QString Text;
        QString Expected;
    };
    const TCase Cases[] = {
        {"blanks", QStringLiteral("  700 "), QStringLiteral("700")},
        {"controls", QStringLiteral("\t\r\n\x01/tmp/a b\x1f"), QStringLiteral("/tmp/a b")},
        {"inner blanks stay", QStringLiteral("a  b"), QStringLiteral("a  b")},
        {"no-break space is text", QStringLiteral(u"\u00A0x\u00A0"), QStringLiteral(u"\u00A0x\u00A0")},
        {"all blank", QStringLiteral(" \t "), QString()},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TQVStrfn::Trim(Case.Text), Case.Expected) << Case.name;
}
