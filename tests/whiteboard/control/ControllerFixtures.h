/*
 * Test fixtures that run a TWBController against a windowless host. TFakeHost gives the controller
 * an image buffer to paint on and records each host call as a string in Events. TControllerFixture
 * routes the controller's page-content and page-index callbacks into that same log, so a test
 * reads one ordered list of both. AddPicture and AddStroke append metas straight to a page's meta
 * list, not through the controller.
 */
#pragma once

#include "WBController.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <string>
#include <vector>

// A surface without a window: a buffer, and a log of what the controller asked of it.
class TFakeHost : public IWBControllerHost {
public:
    explicit TFakeHost(QSize ASize = QSize(400, 300)) : Buffer(ASize, QImage::Format_ARGB32_Premultiplied)
    {
        Buffer.fill(Qt::black);
    }

    QImage* PaintTarget() override { return &Buffer; }
    void SetBoardCursor(TCursor ACursor) override
    {
        Cursor = ACursor;
        // Logged with the cursor's numeric value, which no filter in Requests matches, so cursor
        // entries never reach it.
        Events.push_back("cursor " + std::to_string(ACursor));
    }
    void Invalidate() override { Events.push_back("invalidate"); }
    void Repaint() override { Events.push_back("repaint"); }
    void Flush(const QRect& ARect) override
    {
        // Flushed grows as the union of every flushed rectangle until a test resets it, so a test
        // can check that a changed area was shown.
        Flushed |= ARect;
        Events.push_back("flush");
    }
    QPoint ScreenOffset() override { return Offset; }

    // The events other than cursor requests and flushes.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> Result;
        // The "index" entries are dropped here as well; "content N" entries are kept whatever N
        // is.
        for (const std::string& Event : Events)
            if (Event == "invalidate" || Event == "repaint" || Event.starts_with("content"))
                Result.push_back(Event);
        return Result;
    }

    QImage Buffer;
    std::vector<std::string> Events;
    TCursor Cursor = crDefault;
    QRect Flushed;
    QPoint Offset{100, 50};
};

// A controller on a fake host that logs its two events into the host's log.
struct TControllerFixture {
    TControllerFixture()
    {
        // The lambdas capture this, so the fixture must stay where it was built: a copy would
        // still log into the original's host. The logged number is the page's index in the file,
        // e.g. "content 0" for the first page.
        Controller.OnPageContentChange = [this](TWBController*, TWBPage* APage) {
            Host.Events.push_back("content " +
                                  std::to_string(Controller.GetWBFile()->GetPages()->IndexOf(APage)));
        };
        Controller.OnPageIndexChange = [this](TWBController*) { Host.Events.push_back("index"); };
    }
    TWBPage* Page() const { return Controller.CurrentPage(); }
    TMetaList* Metas() const { return Page()->GetMetas(); }

    // A left drag through the points, pressed at the first and released at the last.
    void Drag(std::initializer_list<QPoint> APoints, Qt::MouseButton AButton = Qt::LeftButton)
    {
        // Last points into the list, so APoints must hold at least one point before MouseUp reads
        // it. Click passes one point: a press and release there with no move between.
        const QPoint* Last = nullptr;
        for (const QPoint& P : APoints) {
            if (!Last)
                Controller.MouseDown(AButton, Qt::NoModifier, P.x(), P.y());
            else
                Controller.MouseMove(Qt::NoModifier, P.x(), P.y());
            Last = &P;
        }
        Controller.MouseUp(AButton, Qt::NoModifier, Last->x(), Last->y());
    }
    void Click(QPoint AP, Qt::MouseButton AButton = Qt::LeftButton) { Drag({AP}, AButton); }

    TFakeHost Host;
    // Host is declared first, so it is constructed before the controller receives its address.
    TWBController Controller{&Host};
};

// A picture of one colour standing in the rectangle.
inline TGraphicMeta* AddPicture(TWBPage* APage, const TGPRectF& ARect, float AAngle = 0,
                                QRgb AColor = 0xFFFF0000)
{
    auto* Meta = new TGraphicMeta;
    QImage Image(8, 8, QImage::Format_ARGB32);
    Image.fill(AColor);
    Meta->GetGraphic()->Assign(Image);
    // The two points are opposite corners: {60, 20, 80, 80} gives (60, 20) and (140, 100).
    Meta->GetPoints()->AddPoint(ARect.X, ARect.Y);
    Meta->GetPoints()->AddPoint(ARect.X + ARect.Width, ARect.Y + ARect.Height);
    Meta->SetAngle(AAngle);
    APage->GetMetas()->Add(Meta);
    return Meta;
}

inline TNormalPenMeta* AddStroke(TWBPage* APage, std::initializer_list<TGPPointF> APoints, float AWidth = 10,
                                 TGPColor AColor = 0xFF00FF00)
{
    auto* Meta = new TNormalPenMeta;
    Meta->GetPen()->SetColor(AColor);
    Meta->GetPen()->SetWidth(AWidth);
    for (const TGPPointF& P : APoints)
        Meta->GetPoints()->AddPoint(P.X, P.Y);
    APage->GetMetas()->Add(Meta);
    return Meta;
}
