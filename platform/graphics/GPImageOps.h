#pragma once

class QImage;

// GDI+'s RotateFlipType: a clockwise turn by quarters, then a mirror (X left-right, Y top-bottom). Each
// picture has two names; the values are GDI+'s.
enum TGPRotateFlipType {
    RotateNoneFlipNone = 0,
    Rotate90FlipNone = 1,
    Rotate180FlipNone = 2,
    Rotate270FlipNone = 3,
    RotateNoneFlipX = 4,
    Rotate90FlipX = 5,
    Rotate180FlipX = 6,
    Rotate270FlipX = 7,
    RotateNoneFlipY = Rotate180FlipX,
    Rotate90FlipY = Rotate270FlipX,
    Rotate180FlipY = RotateNoneFlipX,
    Rotate270FlipY = Rotate90FlipX,
    RotateNoneFlipXY = Rotate180FlipNone,
    Rotate90FlipXY = Rotate270FlipNone,
    Rotate180FlipXY = RotateNoneFlipNone,
    Rotate270FlipXY = Rotate90FlipNone
};

// Turns and mirrors the image in place, as GDI+'s Image.RotateFlip: a quarter turn swaps its sides. The
// pixel format stays.
void GPRotateFlip(QImage& AImage, TGPRotateFlipType AType);
