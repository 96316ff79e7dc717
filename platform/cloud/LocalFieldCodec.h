#pragma once

#include "platform/cloud/CloudRecord.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>

#include <optional>

namespace talvor {

// How a local container keeps the field values of a record: one JSON object from key to
// ["s", text], ["i", integer] or ["a"] for an asset, whose bytes are kept beside the record.
struct LocalFieldCodec {
    struct Decoded {
        // The text and integer values.
        QMap<QString, CloudFieldValue> values;
        QStringList assetKeys;
    };

    static QByteArray encode(const QMap<QString, CloudFieldValue> &fields);
    // None for bytes `encode` does not write.
    static std::optional<Decoded> decode(const QByteArray &bytes);
};

} // namespace talvor
