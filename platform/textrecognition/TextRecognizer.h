#pragma once

#include <QCoroTask>
#include <QImage>
#include <QStringList>

namespace talvor {

// The lines of text printed or written on a picture, read with Tesseract (Russian, then
// English, its neural line recogniser with dictionary correction), top line first. Lines
// whose middles lie at the same height keep the order the recogniser gave them. Each line
// comes back as read: not trimmed, list markers and bullets included; only the recogniser's
// own line break at its end is taken off.
//
// Never fails: a null image, a recogniser that cannot start or a picture without text all
// give an empty list. The work runs on a thread of its own pool, never on the caller's; each
// thread keeps one recogniser with its language data loaded, so calls on different threads
// share nothing.
QCoro::Task<QStringList> recognizeLines(QImage image);

// The same, on the calling thread.
QStringList recognizeLinesNow(const QImage &image);

} // namespace talvor
