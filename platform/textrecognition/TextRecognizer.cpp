/*
 * Turns a picture into lines of text, top line first, through a function loaded from a separate
 * module. The asynchronous entry runs the synchronous one on a pool of its own, and the
 * synchronous one converts the pixels, calls the module and sorts what it found. Failures are
 * logged and end as an empty list.
 */
#include "platform/textrecognition/TextRecognizer.h"

#include "core/ProgramModule.h"
#include "platform/textrecognition/internal/TesseractModule.h"

#include <QLoggingCategory>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>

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

// The module's reading, loaded at the first call; none when the module cannot be loaded.
TesseractReadLines *moduleReading()
{
    // Initialised once even when both pool threads arrive together. A failure is kept as well: it
    // is logged once and later calls return at once.
    static TesseractReadLines *const reading = [] () -> TesseractReadLines * {
        Result<TesseractReadLines *, QString> entry =
            programModuleFunction<TesseractReadLines>(QStringLiteral(TALVOR_TESSERACT_MODULE_PATH), tesseractReadLinesEntry);
        if (!entry) {
            qCWarning(lcTextRecognition) << "The text recogniser cannot be loaded:" << entry.error();
            return nullptr;
        }
        return entry.value();
    }();
    return reading;
}

} // namespace

QStringList recognizeLinesNow(const QImage &image)
{
    if (image.isNull())
        return {};
    TesseractReadLines *reading = moduleReading();
    if (!reading)
        return {};
    // The module expects three bytes per pixel. QImage pads rows to four bytes, so a 5 pixel row
    // takes 16 bytes, not 15, and the row length must be passed along.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB888);
    QList<TesseractLine> found;
    switch (reading(pixels.constBits(), pixels.width(), pixels.height(), int(pixels.bytesPerLine()), found)) {
    case TesseractOutcome::Read:
        break;
    case TesseractOutcome::DataMissing:
        qCWarning(lcTextRecognition) << "Tesseract could not load its Russian and English data";
        return {};
    case TesseractOutcome::Unreadable:
        qCDebug(lcTextRecognition) << "Tesseract could not read the picture";
        return {};
    }
    // Comparing top plus bottom avoids rounding: boxes 10 to 20 and 10 to 21 give 30 and 31, where
    // halved integers would both be 15.
    std::stable_sort(found.begin(), found.end(),
                     [](const TesseractLine &a, const TesseractLine &b) { return a.middle2 < b.middle2; });
    QStringList result;
    result.reserve(found.size());
    for (const TesseractLine &line : std::as_const(found))
        result.append(line.text);
    return result;
}

// Takes the image by value so that the coroutine, then the pool's task, owns it after the caller
// has moved on.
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
