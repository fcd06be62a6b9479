/*
 * Tests TQVPath's XML form and copying. The fill mode is written as an attribute, and the GDI+
 * path's points and point types as two parallel child lists. Loading rebuilds the figure from as
 * many entries as the shorter list holds. Assign copies the whole underlying path.
 */
#include "QVGDIPPath.h"
#include "FileTestSupport.h"

#include "QVXmlUtils.h"

#include <QBuffer>

#include <gtest/gtest.h>

TEST(QVPathTest, PointsAndTypesRoundTrip)
{
    TQVPath Path;
    Path.SetFillMode(FillModeWinding);
    const TGPPointF Points[] = {{0, 0}, {10, 0}, {10, 5}};
    Path.GPPath()->AddLines(Points, 3);
    Path.GPPath()->CloseFigure();
    const QByteArray Text = SaveText(Path);
    // The types follow GDI+ path point types: 0 for the start point and 1 for each line, and
    // CloseFigure adds the close flag 128 to the last one, giving 129.
    EXPECT_EQ(Text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                    "<TQVPath FillMode=\"FillModeWinding\">\r\n"
                    "    <Points>\r\n"
                    "        <TQVPointF X=\"0\" Y=\"0\"/>\r\n"
                    "        <TQVPointF X=\"10\" Y=\"0\"/>\r\n"
                    "        <TQVPointF X=\"10\" Y=\"5\"/>\r\n"
                    "    </Points>\r\n"
                    "    <Types>\r\n"
                    "        <TQVByte Value=\"0\"/>\r\n"
                    "        <TQVByte Value=\"1\"/>\r\n"
                    "        <TQVByte Value=\"129\"/>\r\n"
                    "    </Types>\r\n"
                    "</TQVPath>\r\n");
    TQVPath Loaded;
    Loaded.LoadFromUtf8(Text);
    EXPECT_EQ(Loaded.GetFillMode(), FillModeWinding);
    EXPECT_EQ(Loaded.GPPath()->GetPathPoints(), Path.GPPath()->GetPathPoints());
    EXPECT_EQ(Loaded.GPPath()->GetPathTypes(), Path.GPPath()->GetPathTypes());
}

TEST(QVPathTest, ShorterListDecidesAndEmptyListsKeepTheFigure)
{
    TQVPath Path;
    Path.LoadFromUtf8(
        "<TQVPath><Points><TQVPointF X=\"1\" Y=\"2\"/><TQVPointF X=\"3\" Y=\"4\"/></Points>"
        "<Types><TQVByte Value=\"0\"/><TQVByte Value=\"1\"/><TQVByte Value=\"1\"/></Types></TQVPath>");
    // Two points and three types load as two of each; the extra type is dropped.
    EXPECT_EQ(Path.GPPath()->GetPathPoints(), (TGPPointFArray{{1, 2}, {3, 4}}));
    EXPECT_EQ(Path.GPPath()->GetPathTypes(), (TGPByteArray{0, 1}));

    Path.LoadFromUtf8(
        "<TQVPath FillMode=\"FillModeWinding\"><Points><TQVPointF X=\"9\" Y=\"9\"/></Points></TQVPath>");
    // Points without a Types list leave the two-point figure loaded before unchanged, while the
    // fill-mode attribute still applies.
    EXPECT_EQ(Path.GPPath()->GetPointCount(), 2);
    EXPECT_EQ(Path.GetFillMode(), FillModeWinding);

    // An empty path writes its fill mode only.
    EXPECT_FALSE(SaveText(TQVPath()).contains("Points"));
}

TEST(QVPathTest, AssignCopiesTheWholeGDIPath)
{
    TQVPath Source, Target;
    Source.GPPath()->AddEllipse({0, 0, 10, 10});
    Source.SetFillMode(FillModeWinding);
    Target.Assign(&Source);
    // GDI+ builds an ellipse from four Bezier curves, which take 13 points.
    EXPECT_EQ(Target.GPPath()->GetPointCount(), 13);
    EXPECT_EQ(Target.GetFillMode(), FillModeWinding);
    Source.GPPath()->Reset();
    // Resetting the source leaves the target's count at 13, so Assign gave the target its own copy
    // of the path.
    EXPECT_EQ(Target.GPPath()->GetPointCount(), 13);
}
