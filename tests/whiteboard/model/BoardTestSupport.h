#pragma once

#include "GPGraphics.h"
#include "WBFile.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <zlib.h>

// Shared by the board's tests and its fuzz target, so nothing here may need GoogleTest.

// A board file's bytes around the XML text it holds, packed by zlib itself rather than by the board's own
// writer; empty when zlib fails.
inline QByteArray BoardBytesOf(const QByteArray& AText, int ALevel = Z_DEFAULT_COMPRESSION)
{
    uLongf Size = compressBound(uLong(AText.size()));
    QByteArray Result(qsizetype(Size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(Result.data()), &Size,
                  reinterpret_cast<const Bytef*>(AText.constData()), uLong(AText.size()), ALevel) != Z_OK)
        return {};
    Result.resize(qsizetype(Size));
    return Result;
}

// The page on white as the board shows it: smoothed, shifted by the page's offset unless AAtOffset is off
// (a comparison of whole pages wants every object inside the picture).
inline QImage RenderPage(TWBPage* APage, QSize ASize, bool AAtOffset = true)
{
    QImage Image(ASize, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::white);
    QPainter Painter(&Image);
    TGPGraphics Graphics(&Painter);
    Graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    if (AAtOffset)
        Graphics.TranslateTransform(APage->GetOffsetX(), APage->GetOffsetY());
    APage->DrawMetas(Graphics, nullptr);
    return Image;
}
