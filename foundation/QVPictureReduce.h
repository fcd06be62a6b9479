#pragma once

// Pictures made smaller while they are read; FreeImage plumbing of the raster image, included only by the
// units that wrap FreeImage.

#include "QVFreeImage.h"
#include "QVImageHeader.h"

#include <QByteArray>
#include <QSize>

#include <vector>

// Reduces a picture one source row at a time, each target pixel the average of its box of source pixels
// (colours weighted by their alpha), so that neither the whole source at eight bits a channel nor a
// converted copy of it is ever held.
class TQVRowReducer {
public:
    // A 24-bit target, 32-bit with AAlpha; ATarget no larger than ASource on either side.
    TQVRowReducer(QSize ASource, QSize ATarget, bool AAlpha);

    // False when the target could not be allocated.
    bool IsValid() const { return bool(FImage); }
    // The next source row, the top one first, as blue, green, red and alpha bytes.
    void AddRow(const quint8* ABgra);
    // The target, its rows top-down, once every source row was added; null before that.
    TFIBitmapPtr Take();

private:
    void FlushRow();

    QSize FSource;
    QSize FTarget;
    bool FAlpha;
    TFIBitmapPtr FImage;
    // The target column of each source column, and one over how many source columns each target column
    // averages.
    std::vector<int> FColumn;
    std::vector<double> FColumnScale;
    // Blue, green, red and alpha sums of the target row being gathered.
    std::vector<quint64> FSums;
    int FSourceRow = 0;
    int FTargetRow = 0;
    int FRowsGathered = 0;
};

// The largest size that keeps ASize's aspect within APixels pixels and, when ASide is above 0, within ASide
// a side; at least one pixel each way.
QSize QVSizeWithin(const TQVImageSize& ASize, qint64 APixels, qint64 ASide);
// A standard bitmap of any depth, rows top-down, reduced to ASize; null when that fails.
TFIBitmapPtr QVReduceImage(FIBITMAP* AImage, QSize ASize);
// A PNG of any kind and depth but not interlaced, read row by row straight into a picture of ASize (24-bit,
// 32 when the PNG has alpha or a transparent colour), rows top-down; null when it cannot be read.
TFIBitmapPtr QVReadPngReduced(const QByteArray& AData, QSize ASize);
