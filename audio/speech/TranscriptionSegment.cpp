/*
 * Converts a transcript segment to JSON and back under the same keys, and formats times for
 * display. Reading goes through one JsonObjectReader, which gathers the fields' errors and decides
 * the result at the end.
 */
#include "audio/speech/TranscriptionSegment.h"

#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace talvor {

QJsonObject TranscriptionSegment::toJson() const
{
    QJsonObject object{{u"id"_s, uuidText(id)},
                       {u"text"_s, text},
                       {u"startTime"_s, startTime},
                       {u"endTime"_s, endTime},
                       {u"speakerLabel"_s, speakerLabel}};
    // An empty list is still written, as an empty array, and so stays distinct from no features
    // when read back.
    if (features) {
        QJsonArray values;
        for (float value : *features)
            values.append(double(value));
        object.insert(u"features"_s, values);
    }
    return object;
}

Result<TranscriptionSegment, JsonDecodeError> TranscriptionSegment::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    TranscriptionSegment segment;
    segment.id = reader.uuid("id"_L1);
    segment.text = reader.string("text"_L1);
    segment.startTime = reader.number("startTime"_L1);
    segment.endTime = reader.number("endTime"_L1);
    segment.speakerLabel = reader.string("speakerLabel"_L1);
    // Looked up in the raw value first, so that a missing or null key leaves the features unset
    // and never reaches the reader's array check.
    const QJsonValue features = value.toObject().value(u"features"_s);
    if (!features.isUndefined() && !features.isNull()) {
        QList<float> values;
        for (const QJsonValue &element : reader.array("features"_L1)) {
            // The first element that is not a number is reported to the reader, and the rest are
            // not looked at.
            if (!element.isDouble()) {
                reader.reject("features"_L1, u"a feature is not a number"_s);
                break;
            }
            values.append(float(element.toDouble()));
        }
        segment.features = values;
    }
    return reader.result(segment);
}

QString formatMinutesSeconds(double seconds)
{
    const qint64 whole = qint64(seconds);
    // Two digits are a minimum width: 65.9 s gives "01:05" and 6000 s gives "100:00".
    return u"%1:%2"_s.arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace talvor
