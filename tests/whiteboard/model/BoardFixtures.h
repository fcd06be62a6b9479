#pragma once

#include "WBFile.h"
#include "WBReUndos.h"

#include <QImage>

#include <memory>

template <typename T> T* AddPenMeta(TWBPage* APage, TGPColor AColor, float AWidth, float AAngle,
                                    std::initializer_list<TGPPointF> APoints)
{
    auto* Meta = new T;
    Meta->GetPen()->SetColor(AColor);
    Meta->GetPen()->SetWidth(AWidth);
    Meta->SetAngle(AAngle);
    for (const TGPPointF& Point : APoints)
        Meta->GetPoints()->AddPoint(Point.X, Point.Y);
    APage->GetMetas()->Add(Meta);
    return Meta;
}

// A picture of colour steps, so that a shifted or scaled copy shows.
inline QImage StepImage(int AWidth, int AHeight)
{
    QImage Image(AWidth, AHeight, QImage::Format_RGB32);
    for (int Y = 0; Y < AHeight; ++Y)
        for (int X = 0; X < AWidth; ++X)
            Image.setPixel(X, Y, qRgb(X * 10 % 256, Y * 15 % 256, (X + Y) * 7 % 256));
    return Image;
}

// Two pages; the first holds one object of every kind, a picture among them, with pens, angles and an
// offset of their own, and a selection and an undo record that the file does not keep.
inline std::unique_ptr<TWBFile> MakeEveryKindBoard()
{
    auto Board = std::make_unique<TWBFile>();
    auto* Page = new TWBPage;
    Page->SetOffsetX(12.5f);
    Page->SetOffsetY(-40.25f);
    Board->GetPages()->Add(Page);
    AddPenMeta<TPolylineMeta>(Page, 0xFF112233, 3, 0, {{10, 10}, {50, 30.5f}, {90, 10}});
    AddPenMeta<TNormalPenMeta>(Page, 0xFFFF0000, 6, 15.5f, {{20, 100}, {60, 120}, {100, 110}, {200, 140}});
    AddPenMeta<TAlphaPenMeta>(Page, 0x80FFFF00, 16, 0, {{30, 200}, {150, 210}, {260, 190}});
    auto* Brush = new TPaiPenMeta;
    Brush->GetPen()->SetWidth(12);
    Brush->UpdateNib();
    for (const TGPPointF Point : {TGPPointF{300, 40}, TGPPointF{320, 60}, TGPPointF{350, 65}, TGPPointF{380, 50}}) {
        Brush->GetPoints()->AddPoint(Point.X, Point.Y);
        Brush->AddDrop();
    }
    Page->GetMetas()->Add(Brush);
    AddPenMeta<TBeelineMeta>(Page, 0xFF00FF00, 4, 0, {{10, 300}, {120, 330}});
    AddPenMeta<TDashBeelineMeta>(Page, 0xFF0000FF, 5, 90, {{10, 350}, {120, 350}});
    AddPenMeta<TArrowLineMeta>(Page, 0xFFFF00FF, 3, 0, {{150, 300}, {250, 360}});
    AddPenMeta<TLengthArrowLineMeta>(Page, 0xFF00FFFF, 2, -20, {{150, 380}, {246, 380}});
    AddPenMeta<TRectangeLineMeta>(Page, 0xFF800000, 7, 0, {{280, 280}, {340, 330}});
    AddPenMeta<TEllipseLineMeta>(Page, 0xFF008000, 8, 45, {{350, 280}, {390, 360}});
    AddPenMeta<TEraserMeta>(Page, 0xFFFFFFFF, 30, 0, {{0, 120}, {400, 125}, {200, 300}});
    auto* Picture = new TGraphicMeta;
    // 24 bits a pixel, as the picture comes back from its PNG.
    Picture->GetGraphic()->Assign(StepImage(24, 16).convertToFormat(QImage::Format_RGB888));
    Picture->GetPoints()->AddPoint(200, 220);
    Picture->GetPoints()->AddPoint(248, 252);
    Picture->SetAngle(30);
    Picture->SetIsWebPicture(true);
    Page->GetMetas()->Add(Picture);
    Page->Selection()->Add(Picture);
    auto Record = std::make_unique<TAddMetaReUndo>(Page, Page->Selection());
    Record->AddMeta(Picture);
    Page->ReUndoMgr()->Add(std::move(Record));

    auto* Second = new TWBPage;
    Board->GetPages()->Add(Second);
    AddPenMeta<TNormalPenMeta>(Second, 0xFF000000, 2, 0, {{5, 5}, {6, 7}});
    return Board;
}
