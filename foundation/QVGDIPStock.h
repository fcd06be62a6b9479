#pragma once

#include "GPFont.h"
#include "GPPen.h"

#include <memory>

// The process's shared GDI+ objects, each made at its first request and then lent to every painter.
// Main thread only.
class TStockObjects {
public:
    TStockObjects();
    TStockObjects(const TStockObjects&) = delete;
    TStockObjects& operator=(const TStockObjects&) = delete;
    ~TStockObjects();

    TGPSolidBrush* BlackBrush();
    TGPPen* BlackPen();
    // Centred both ways.
    TGPStringFormat* CenterFormat();
    TGPSolidBrush* GrayBrush();
    TGPPen* WhitePen();

private:
    std::unique_ptr<TGPSolidBrush> FBlackBrush;
    std::unique_ptr<TGPPen> FBlackPen;
    std::unique_ptr<TGPStringFormat> FCenterFormat;
    std::unique_ptr<TGPSolidBrush> FGrayBrush;
    std::unique_ptr<TGPPen> FWhitePen;
};

TStockObjects& StockObjects();
