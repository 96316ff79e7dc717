// The text recogniser's module: the one file that links Tesseract (and its image and network
// libraries), loaded at the first picture read.
#include "platform/textrecognition/internal/TesseractModule.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <memory>

namespace talvor {
namespace {

QString lineText(tesseract::ResultIterator &lines)
{
    const std::unique_ptr<char[]> utf8(lines.GetUTF8Text(tesseract::RIL_TEXTLINE));
    if (!utf8)
        return {};
    QString text = QString::fromUtf8(utf8.get());
    // The recogniser ends every line with its own line breaks; a line holds none of its own.
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The recogniser of this thread, its language data loaded once; none when the data cannot be
// loaded. Pool threads end after a while without work, and their recognisers with them.
tesseract::TessBaseAPI *threadRecognizer()
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> recognizer;
    thread_local bool unavailable = false;
    if (!recognizer && !unavailable) {
        auto made = std::make_unique<tesseract::TessBaseAPI>();
        // Only the neural recogniser: the packaged language data carries no other.
        if (made->Init(nullptr, "rus+eng", tesseract::OEM_LSTM_ONLY) != 0) {
            unavailable = true;
        } else {
            // Its progress notes go nowhere rather than to the program's error output.
            made->SetVariable("debug_file", "/dev/null");
            recognizer = std::move(made);
        }
    }
    return recognizer.get();
}

} // namespace
} // namespace talvor

extern "C" Q_DECL_EXPORT talvor::TesseractOutcome talvor_tesseract_read_lines(const uchar *pixels, int width, int height,
                                                                              int bytesPerLine,
                                                                              QList<talvor::TesseractLine> &found)
{
    using namespace talvor;
    // The recogniser asks for several threads of its own; on a busy machine they spin for far
    // longer than they save, so their number follows the processors left free.
    omp_set_dynamic(1);
    tesseract::TessBaseAPI *api = threadRecognizer();
    if (!api)
        return TesseractOutcome::DataMissing;
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetImage(pixels, width, height, 3, bytesPerLine);
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        return TesseractOutcome::Unreadable;
    }
    const std::unique_ptr<tesseract::ResultIterator> lines(api->GetIterator());
    if (lines) {
        do {
            if (lines->Empty(tesseract::RIL_TEXTLINE))
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!lines->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            found.append({top + bottom, lineText(*lines)});
        } while (lines->Next(tesseract::RIL_TEXTLINE));
    }
    api->Clear();
    return TesseractOutcome::Read;
}
