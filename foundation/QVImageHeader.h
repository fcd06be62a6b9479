#pragma once

#include <QByteArrayView>

// The picture formats whose size can be read before decoding.
enum TQVImageKind { ikBMP, ikJPEG, ikPNG, ikGIF, ikICO };

struct TQVImageSize {
    qint64 Width = 0;
    qint64 Height = 0;
};

// The picture's size from its header, so that outside pictures can be refused before a decoder allocates
// them. A GIF gives the larger of its screen and its first frame on each side; an icon file the size of
// its first image, the one that is decoded. False when the header
// is not of that kind, is cut short or is malformed.
bool QVReadImageSize(TQVImageKind AKind, QByteArrayView AData, TQVImageSize& ASize);

// Whether a picture of ASize holds at most ALimit pixels, for any sides a header can give.
bool QVWithinPixels(const TQVImageSize& ASize, qint64 ALimit);

// A JPEG decoder keeps every coefficient of the picture, 128 bytes for each 8 x 8 block of each component,
// from its start when the picture comes in several scans: progressive, or a first scan that leaves
// components out. ABytes: what that takes, read from the frame and the first scan's headers; 0 for a
// picture decoded scan line by scan line. False when the header is cut short, has no component or more than
// four, or sampling factors outside 1 to 4.
bool QVReadJpegCoefficientBytes(QByteArrayView AData, qint64& ABytes);
