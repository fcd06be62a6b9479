/*
 * Checks the office program's window rules. A window's class, the path of its process's executable
 * and whether it is full screen decide whether the window is the presentation editor, the running
 * show or neither. One test runs a table of cases through ClassifyPresentationWindow, another
 * checks the executable test on its own, and a third checks a window id of zero.
 */
#include "PresentationRules.h"

#include "OfficePresentation.h"

#include <gtest/gtest.h>

namespace {

// The path most cases use; the other rows only move it to another folder, change its case or leave
// it empty.
const char* const Office = "/usr/lib/libreoffice/program/soffice.bin";
const TPresentationWindowRules Rules = TOfficePresentation::WindowRules;

// One row of the table: the name labels a failure, and the other fields are the facts given and
// the kind expected.
struct TRuleCase {
    const char* name;
    const char* WMClass;
    const char* ExePath;
    bool FullScreen;
    TPresentationWindowKind Kind;
};

// The classes are those the office's editor and show windows carry under its toolkit plug-ins.
const TRuleCase RuleCases[] = {
    {"editor", "libreoffice-impress", Office, false, pwkEditor},
    {"editor maximised or full-screen stays the editor", "libreoffice-impress", Office, true, pwkEditor},
    {"editor of a packaged office", "libreoffice-impress", "/opt/libreoffice7.6/program/soffice.bin", false,
     pwkEditor},
    {"show, gtk3", "Soffice", Office, true, pwkShow},
    {"show, gen", "LibreOffice 7.4", Office, true, pwkShow},
    {"show, qt5", "soffice.bin", Office, true, pwkShow},
    {"show class without full screen is a pop-up", "Soffice", Office, false, pwkNone},
    {"full-screen writer document", "libreoffice-writer", Office, true, pwkNone},
    {"start center", "libreoffice-startcenter", Office, false, pwkNone},
    {"editor class in another program", "libreoffice-impress", "/usr/bin/xterm", false, pwkNone},
    {"show class in another program", "Soffice", "/usr/bin/soffice.bin.sh", true, pwkNone},
    {"executable name differs in case", "libreoffice-impress", "/usr/lib/libreoffice/program/SOFFICE.BIN",
     false, pwkNone},
    {"editor class differs in case", "LibreOffice-Impress", Office, false, pwkNone},
    {"process unknown", "libreoffice-impress", "", false, pwkNone},
    {"no class", "", Office, true, pwkNone},
};

// The table shows that the show classes count only when the window is full screen, while the
// editor class counts in either state. Class and executable must also match in exact case.
TEST(PresentationRulesTest, ClassifiesWindowsByClassExecutableAndState)
{
    for (const TRuleCase& Case : RuleCases) {
        const TPresentationWindowFacts Facts{QString::fromLatin1(Case.WMClass),
                                             QString::fromLatin1(Case.ExePath), Case.FullScreen};
        // All rows run in one test, so the row name is streamed to tell which one failed.
        EXPECT_EQ(ClassifyPresentationWindow(Rules, Facts), Case.Kind) << Case.name;
    }
}

// Only the file name decides: soffice.bin matches under any folder, while another name such as
// soffice does not.
TEST(PresentationRulesTest, RecognisesTheProgramsExecutableInAnyFolder)
{
    EXPECT_TRUE(IsPresentationExecutable(Rules, QString::fromLatin1(Office)));
    EXPECT_TRUE(IsPresentationExecutable(Rules, "/opt/libreoffice7.6/program/soffice.bin"));
    EXPECT_FALSE(IsPresentationExecutable(Rules, "/usr/bin/soffice"));
    EXPECT_FALSE(IsPresentationExecutable(Rules, ""));
}

TEST(PresentationRulesTest, NoWindowHasNoKind)
{
    // A window id of zero must give pwkNone.
    EXPECT_EQ(TPresentationWindows(Rules).Kind(0), pwkNone);
}

} // namespace
