/*
 * Tests the start-up language setup: installing Qt's translations turns the standard message-box
 * buttons from English to Chinese, and the program locale becomes zh_CN whatever the machine's
 * locale is.
 */
#include "VeloraMain.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(VeloraMainTest, StandardButtonsSpeakChineseAfterStartUp)
{
    TestApplication("offscreen");
    const struct {
        const char* Name;
        QMessageBox::StandardButton Button;
        QString Before;
        QString After;
    } Cases[] = {
        {"yes", QMessageBox::Yes, QStringLiteral("&Yes"), QStringLiteral(u"是(&Y)")},
        {"no", QMessageBox::No, QStringLiteral("&No"), QStringLiteral(u"否(&N)")},
        {"ok", QMessageBox::Ok, QStringLiteral("OK"), QStringLiteral(u"确定")},
        {"cancel", QMessageBox::Cancel, QStringLiteral("Cancel"), QStringLiteral(u"取消")},
    };
    // Builds a new box on each call, so button texts are looked up against the translations
    // installed at that moment; the list follows the order of Cases.
    const auto Texts = [&Cases] {
        QMessageBox Box;
        QStringList Result;
        for (const auto& Case : Cases) {
            Box.addButton(Case.Button);
            Result.append(Box.button(Case.Button)->text());
        }
        return Result;
    };
    // Taken before the install, so the English row shows the change comes from the translations.
    const QStringList Before = Texts();
    ASSERT_TRUE(InstallQtTranslations()) << "Qt's translations (qt6-translations-l10n) are not installed";
    const QStringList After = Texts();
    for (size_t I = 0; I < std::size(Cases); ++I) {
        EXPECT_EQ(Before[qsizetype(I)], Cases[I].Before) << Cases[I].Name;
        EXPECT_EQ(After[qsizetype(I)], Cases[I].After) << Cases[I].Name;
    }
}

// Qt's own widgets write numbers, sizes and dates in the program's language whatever the machine's
// locale (the tests run in the C locale).
TEST(VeloraMainTest, TheProgramsLocaleIsChineseWhateverTheMachinesLocale)
{
    TestApplication("offscreen");
    // The default locale is process-wide; it is put back at the end so later tests in this process
    // keep the locale they started with.
    const QLocale Saved;
    ASSERT_TRUE(UseProgramLocale());
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(QLocale().formattedDataSize(3), QStringLiteral(u"3 字节"));
    QLocale::setDefault(Saved);
}
