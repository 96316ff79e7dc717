#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace talvor {

// Between the text recogniser and its module (TesseractModule.cpp), which alone links
// Tesseract: the program loads it at the first picture read.

// One line as the recogniser found it.
struct TesseractLine {
    int middle2 = 0; // twice the vertical middle, in pixels from the top
    QString text;
};

enum class TesseractOutcome { Read, DataMissing, Unreadable };

// Reads the lines of 8-bit RGB pixels with this thread's recogniser (Russian, then English),
// in the recogniser's order. DataMissing when its language data cannot be loaded.
using TesseractReadLines = TesseractOutcome(const uchar *pixels, int width, int height, int bytesPerLine,
                                            QList<TesseractLine> &lines);
inline constexpr char tesseractReadLinesEntry[] = "talvor_tesseract_read_lines";

} // namespace talvor
