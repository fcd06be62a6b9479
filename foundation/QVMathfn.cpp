#include "QVMathfn.h"

#include <algorithm>
#include <limits>

namespace {

// ANumerator / ADenominator rounded half to even, exactly: the 64-bit numerator is beyond a double's
// precision.
qint64 RoundDiv(qint64 ANumerator, qint64 ADenominator)
{
    if (ADenominator < 0) {
        ANumerator = -ANumerator;
        ADenominator = -ADenominator;
    }
    qint64 Quotient = ANumerator / ADenominator;
    const qint64 Remainder = ANumerator % ADenominator;
    const qint64 TwiceRemainder = 2 * (Remainder < 0 ? -Remainder : Remainder);
    if (TwiceRemainder > ADenominator || (TwiceRemainder == ADenominator && Quotient % 2 != 0))
        Quotient += ANumerator < 0 ? -1 : 1;
    return Quotient;
}

int ClampToInt(qint64 AValue)
{
    return int(std::clamp<qint64>(AValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

QSize TQVMathfn::ScaleToFit(const QSize& ASize, const QSize& ABound)
{
    const qint64 W = ASize.width(), H = ASize.height();
    const qint64 BW = ABound.width(), BH = ABound.height();
    if (H == 0 || W == 0 || BH == 0)
        return QSize(0, 0);
    // 64-bit products: 32-bit ones overflow for sides beyond about 46,000.
    if (W * BH <= BW * H)
        return QSize(ClampToInt(RoundDiv(W * BH, H)), ABound.height());
    return QSize(ABound.width(), ClampToInt(RoundDiv(H * BW, W)));
}

TQVRect TQVMathfn::FitRect(const TQVRect& ASrc, const TQVRect& ADst)
{
    const int W = ASrc.Width(), H = ASrc.Height();
    const int DW = ADst.Width(), DH = ADst.Height();
    if (H == 0 || W == 0 || DH == 0)
        return {};
    const QSize S = ScaleToFit(QSize(W, H), QSize(DW, DH));
    // C++ division truncates toward zero, as the centring is meant to.
    const int Left = ClampToInt(ADst.Left + (qint64(DW) - S.width()) / 2);
    const int Top = ClampToInt(ADst.Top + (qint64(DH) - S.height()) / 2);
    return {Left, Top, ClampToInt(qint64(Left) + S.width()), ClampToInt(qint64(Top) + S.height())};
}
