/*
 * Holds the shared GDI+ objects in one function-local static. Each getter builds its object on the
 * first call and hands out the same pointer afterwards, until the static is destroyed at program
 * exit.
 */
#include "QVGDIPStock.h"

TStockObjects::TStockObjects() = default;

TStockObjects::~TStockObjects() = default;

TGPSolidBrush* TStockObjects::BlackBrush()
{
    if (!FBlackBrush)
        FBlackBrush = std::make_unique<TGPSolidBrush>(aclBlack);
    return FBlackBrush.get();
}

TGPPen* TStockObjects::BlackPen()
{
    if (!FBlackPen)
        FBlackPen = std::make_unique<TGPPen>(aclBlack, 1.0f);
    return FBlackPen.get();
}

TGPStringFormat* TStockObjects::CenterFormat()
{
    if (!FCenterFormat) {
        // Made with flags 0 and a neutral language. Both alignments are set once, so a caller that
        // changes this shared format changes it for every later user.
        FCenterFormat = std::make_unique<TGPStringFormat>(0, TGPStringFormat::LangNeutral);
        FCenterFormat->SetAlignment(StringAlignmentCenter);
        FCenterFormat->SetLineAlignment(StringAlignmentCenter);
    }
    return FCenterFormat.get();
}

TGPSolidBrush* TStockObjects::GrayBrush()
{
    if (!FGrayBrush)
        FGrayBrush = std::make_unique<TGPSolidBrush>(aclGray);
    return FGrayBrush.get();
}

TGPPen* TStockObjects::WhitePen()
{
    if (!FWhitePen)
        FWhitePen = std::make_unique<TGPPen>(aclWhite, 1.0f);
    return FWhitePen.get();
}

TStockObjects& StockObjects()
{
    static TStockObjects Instance;
    return Instance;
}
