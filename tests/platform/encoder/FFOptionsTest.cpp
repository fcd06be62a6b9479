/*
 * Checks ParseFFOptions, which splits an FFmpeg-style option string into name, stream and value
 * entries, or refuses it with a message. The first table writes the parsed options back through
 * Written and compares the result with the expected text; the second lists refused texts, each
 * with its exact error.
 */
#include "FFOptions.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Options written back as "name[:stream]=value" pairs.
QString Written(const QList<TFFOption>& AOptions)
{
    QStringList Parts;
    for (const TFFOption& Option : AOptions) {
        QString Name = Option.Name;
        // Only a null stream is left out; an empty but non-null one would still add a colon.
        if (!Option.Stream.isNull())
            Name += u':' + Option.Stream;
        Parts << Name + u'=' + Option.Value;
    }
    return Parts.join(u' ');
}

TEST(TFFOptionsTest, SplitsOptionsWithTheirValues)
{
    // -vcodec and -acodec come out as c:v and c:a, and -codec as c; a value starting with a dash
    // such as -5 is taken as a value; quotes keep "A B" together, and "" gives an empty value.
    const struct {
        const char* Text;
        const char* Expected;
    } Cases[] = {
        {"", ""},
        {"   ", ""},
        {" -c:v libx264 -s 1920x1080 -b:v 2000k", "c:v=libx264 s=1920x1080 b:v=2000k"},
        {"-f x11grab\t-s 1920,1080  -r 25", "f=x11grab s=1920,1080 r=25"},
        {"-c:a aac -strict experimental -b:a 128k", "c:a=aac strict=experimental b:a=128k"},
        {"-vcodec libx264 -acodec aac -codec copy", "c:v=libx264 c:a=aac c=copy"},
        {"-itsoffset -5", "itsoffset=-5"},
        {"-metadata \"title=A B\" -x \"\"", "metadata=title=A B x="},
    };
    for (const auto& Case : Cases) {
        QList<TFFOption> Options;
        QString Error;
        // ASSERT stops the test at the first case that fails to parse, and names that case.
        ASSERT_TRUE(ParseFFOptions(QString::fromUtf8(Case.Text), Options, Error))
            << Case.Text << ": " << Error.toStdString();
        EXPECT_EQ(Written(Options), QString::fromUtf8(Case.Expected)) << Case.Text;
    }
}

TEST(TFFOptionsTest, RefusesWhatIsNotInTheSyntax)
{
    // Every option needs a value, a bare word where an option is due is refused, and of the stream
    // specifiers, s and two-part ones such as v:0 are refused.
    const struct {
        const char* Text;
        const char* Error;
    } Cases[] = {
        {"-r", "Missing argument for option 'r'"},
        {"-s 1920,1080 -r", "Missing argument for option 'r'"},
        {"x11grab", "Unexpected argument 'x11grab' where an option was expected"},
        {"-f x11grab 25", "Unexpected argument '25' where an option was expected"},
        {"- 1", "Unexpected argument '-' where an option was expected"},
        {"-b:s 1", "Unsupported stream specifier in option 'b:s'"},
        {"-b:v:0 1", "Unsupported stream specifier in option 'b:v:0'"},
        {"-:v 1", "Option without a name: '-:v'"},
        {"-title \"A B", "Unterminated quote in the options"},
    };
    for (const auto& Case : Cases) {
        QList<TFFOption> Options;
        QString Error;
        // EXPECT rather than ASSERT, so every case that fails is reported in one run.
        EXPECT_FALSE(ParseFFOptions(QString::fromUtf8(Case.Text), Options, Error)) << Case.Text;
        EXPECT_EQ(Error, QString::fromUtf8(Case.Error)) << Case.Text;
    }
}

} // namespace
