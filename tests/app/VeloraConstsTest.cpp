/*
 * Checks the texts of TAppStr. The shared AppStr() object keeps its built-in defaults when no
 * language file is set. An object created while a language file is set takes each text named in
 * the file's [TAppStr] section and keeps the default for the rest.
 */
#include "VeloraConsts.h"

#include "QVCreate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

TEST(TAppStrTest, DefaultsStayWithoutALanguageFile)
{
    const TAppStr& Texts = AppStr();
    EXPECT_EQ(Texts.GetAppTitle(), QStringLiteral("velora"));
    EXPECT_EQ(Texts.GetConfirm(), QStringLiteral("确认"));
    EXPECT_EQ(QString::asprintf(Texts.GetPageNumFmt().toUtf8().constData(), 3), QStringLiteral("第 3 页"));
    EXPECT_EQ(&AppStr(), &Texts);
}

TEST(TAppStrTest, LanguageFileReplacesTheTextsItNames)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath(QStringLiteral("English.lng"));
    const QString Text =
        QStringLiteral("[Language]\r\nName=English\r\n\r\n[TAppStr]\r\nAppTitle=Velora Board\r\n"
                       "PageNumFmt=Page %d{#32}\r\n");
    QFile File(FileName);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    // The file starts with the UTF-16 little-endian byte order mark, followed by the text's UTF-16
    // code units.
    File.write("\xFF\xFE", 2);
    File.write(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    File.close();

    // The file name is set only while the object is created and is cleared again right after,
    // leaving the translator with no file.
    Translator()->SetFileName(FileName);
    const std::unique_ptr<TAppStr> Texts(QVCreate<TAppStr>());
    Translator()->SetFileName(QString());
    EXPECT_EQ(Texts->GetAppTitle(), QStringLiteral("Velora Board"));
    // The file's {#32} comes out as a space at the end of the format.
    EXPECT_EQ(Texts->GetPageNumFmt(), QStringLiteral("Page %d "));
    EXPECT_EQ(Texts->GetConfirm(), QStringLiteral("确认")) << "a text the file lacks keeps its default";
}
