/*
 * Checks TQVStrfn::IndexOfStr, which gives the index of the first item equal to the text or -1:
 * case folding covers non-ASCII letters, the first match wins, and prefixes or extensions never
 * match.
 */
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
