#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

// One timed, speaker-labelled piece of a transcript: seconds from the start of the recording
// session, the speaker ("" while none is assigned) and, once diarization computed them, the
// speaker features of its audio.
struct TranscriptionSegment {
    QUuid id;
    QString text;
    double startTime = 0;
    double endTime = 0;
    QString speakerLabel;
    std::optional<QList<float>> features;

    // "features" is written only when present.
    QJsonObject toJson() const;
    // Fails on a missing or mistyped required key; a missing or null "features" is none.
    static Result<TranscriptionSegment, JsonDecodeError> fromJson(const QJsonValue &value);

    bool operator==(const TranscriptionSegment &) const = default;
};

// A time as "MM:SS": whole seconds truncated toward zero, minutes not wrapped into hours
// (7325 s is "122:05").
QString formatMinutesSeconds(double seconds);

} // namespace talvor
