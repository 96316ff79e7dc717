/*
 * Converts the main window's frame to and from its stored text, and decides what a stored frame
 * means for the screens now present. It only computes: restore() returns a decision and leaves the
 * window to its caller.
 */
#include "shell/window/WindowFrame.h"

#include "core/CheckedConversion.h"

#include <QRegularExpression>

#include <limits>

namespace talvor::WindowFrame {
namespace {

using namespace Qt::StringLiterals;

std::optional<int> pixels(const QString &number)
{
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const auto whole = roundedInteger(value);
    // Kept well inside int, so that x + width cannot overflow.
    constexpr qint64 limit = std::numeric_limits<int>::max() / 4;
    // The limit is 536870911, so x + width comes to at most 1073741822.
    if (!whole || *whole < -limit || *whole > limit)
        return std::nullopt;
    return int(*whole);
}

// A size larger than the area is cut to it: 1180 × 770 within 1000 × 700 fills the area, while
// within 1920 × 1040 at the origin it lands at (370, 135).
QRect centred(QSize size, const QRect &area)
{
    QRect frame(QPoint(0, 0), size.boundedTo(area.size()));
    frame.moveCenter(area.center());
    return frame;
}

// Parts on different screens are not added up: 60 px of width on each of two screens is not
// enough. Without screens the answer is false.
bool enoughOnOneScreen(const QRect &frame, const QList<QRect> &screens)
{
    for (const QRect &screen : screens) {
        const QRect visible = frame.intersected(screen);
        if (visible.width() >= minimumVisibleSize.width() && visible.height() >= minimumVisibleSize.height())
            return true;
    }
    return false;
}

} // namespace

std::optional<QRect> parse(QStringView text)
{
    static const QRegularExpression form(uR"(^\{\{(-?\d+(?:\.\d+)?), (-?\d+(?:\.\d+)?)\}, \{(\d+(?:\.\d+)?), (\d+(?:\.\d+)?)\}\}$)"_s);
    const QRegularExpressionMatch match = form.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto x = pixels(match.captured(1));
    const auto y = pixels(match.captured(2));
    const auto width = pixels(match.captured(3));
    const auto height = pixels(match.captured(4));
    if (!x || !y || !width || !height)
        return std::nullopt;
    return QRect(*x, *y, *width, *height);
}

QString format(const QRect &frame)
{
    return u"{{%1, %2}, {%3, %4}}"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

Restore restore(const std::optional<QString> &stored, const QList<QRect> &screens, const QRect &primaryAvailable,
                bool sizeOnly)
{
    if (!stored)
        return {Restore::Kind::DefaultSize, centred(defaultSize, primaryAvailable)};
    const auto frame = parse(*stored);
    // Both sides must exceed the minimum: 300 × 500 is refused, 301 × 201 is used.
    if (!frame || frame->width() <= minimumStoredSize.width() || frame->height() <= minimumStoredSize.height())
        return {Restore::Kind::KeepCurrent, {}};
    // Comes before the screen check, since the stored position plays no part when only the size is
    // applied.
    if (sizeOnly)
        return {Restore::Kind::SizeOnly, *frame};
    if (!enoughOnOneScreen(*frame, screens))
        return {Restore::Kind::Apply, centred(frame->size(), primaryAvailable)};
    return {Restore::Kind::Apply, *frame};
}

} // namespace talvor::WindowFrame
