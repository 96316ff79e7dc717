#include "platform/textrecognition/TextRecognizer.h"

#include <QLoggingCategory>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcTextRecognition, "talvor.platform.textrecognition")

namespace talvor {
namespace {

// Recognition takes whole seconds of processor time; two at a time leave the rest free.
class RecognitionPool : public QThreadPool {
public:
    RecognitionPool() { setMaxThreadCount(2); }
};

QThreadPool &recognitionPool()
{
    static RecognitionPool pool;
    return pool;
}

struct RecognizedLine {
    int middle2 = 0; // twice the vertical middle, in pixels from the top
    QString text;
};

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
            qCWarning(lcTextRecognition) << "Tesseract could not load its Russian and English data";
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

QStringList recognizeLinesNow(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage pixels = image.convertToFormat(QImage::Format_RGB888);
    // The recogniser asks for several threads of its own; on a busy machine they spin for far
    // longer than they save, so their number follows the processors left free.
    omp_set_dynamic(1);
    tesseract::TessBaseAPI *api = threadRecognizer();
    if (!api)
        return {};
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetImage(pixels.constBits(), pixels.width(), pixels.height(), 3, int(pixels.bytesPerLine()));
    if (api->Recognize(nullptr) != 0) {
        qCDebug(lcTextRecognition) << "Tesseract could not read the picture";
        api->Clear();
        return {};
    }
    QList<RecognizedLine> found;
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
    std::stable_sort(found.begin(), found.end(),
                     [](const RecognizedLine &a, const RecognizedLine &b) { return a.middle2 < b.middle2; });
    QStringList result;
    result.reserve(found.size());
    for (const RecognizedLine &line : std::as_const(found))
        result.append(line.text);
    return result;
}

QCoro::Task<QStringList> recognizeLines(QImage image)
{
    if (image.isNull())
        co_return QStringList();
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QFuture<QStringList> reading =
        QtConcurrent::run(&recognitionPool(), [image = std::move(image)] { return recognizeLinesNow(image); });
    QStringList lines = co_await reading;
    co_return lines;
}

} // namespace talvor
