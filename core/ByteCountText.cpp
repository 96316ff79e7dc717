/*
 * Turns a byte count into a short localized text: plain bytes below one step, otherwise a figure
 * divided down to a fitting unit. The style sets the step and the decimals, while both styles
 * share the same unit names.
 */
#include "core/ByteCountText.h"

#include "core/LocalizedText.h"

#include <array>
#include <cmath>

namespace talvor {

QString byteCountText(qint64 bytes, ByteCountStyle style)
{
    const qint64 n = std::max<qint64>(bytes, 0);
    const double step = style == ByteCountStyle::Memory ? 1024 : 1000;
    if (n < step) {
        // Russian: 1, 21, 101 байт; 2–4, 22–24 байта; the rest, and 11–14, байт.
        const qint64 ones = n % 10;
        // The last two digits: 112 gives 12 and takes the second form, 122 gives 22 and takes the
        // first.
        const qint64 tens = n % 100;
        const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
        return localizedFormat(few ? u"%d байта" : u"%d байт", n == 1 ? u"%d byte" : u"%d bytes", {n});
    }
    struct Unit {
        QStringView russian;
        QStringView english;
    };
    static constexpr std::array<Unit, 5> units{{{u"%@ КБ", u"%@ KB"},
                                                {u"%@ МБ", u"%@ MB"},
                                                {u"%@ ГБ", u"%@ GB"},
                                                {u"%@ ТБ", u"%@ TB"},
                                                {u"%@ ПБ", u"%@ PB"}}};
    double value = double(n) / step;
    size_t unit = 0;
    // One decimal, so a size just below the next unit that rounds up moves to it ("1.0 MB").
    while (unit + 1 < units.size() && value >= step - 0.05) {
        // 999,960 bytes in File style are 999.96 KB, which would print as "1000.0 KB"; dividing
        // again gives "1.0 MB".
        value /= step;
        ++unit;
    }
    const bool whole = style == ByteCountStyle::Memory && value == std::floor(value);
    const QString number = localizedLocale().toString(value, 'f', whole ? 0 : 1);
    return localizedFormat(units[unit].russian, units[unit].english, {number});
}

} // namespace talvor
