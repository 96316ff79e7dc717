#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "links/storage/RecoverableJSONFile.h"
#include "people/graph/PeopleRecords.h"

#include <QByteArray>
#include <QString>

namespace talvor {

// The JSON form of the people graph, "contact-graph.json" version 1. Every key may be missing
// or null and then takes its default; a value of another JSON type, an unknown enumeration
// value, a point without "x" or "y", or a number that is not finite refuses the whole file.
struct GraphFile {
    static inline const QString fileName = QStringLiteral("contact-graph.json");
    // The emoji of a category read without one.
    static inline const QString labelEmoji = QStringLiteral(u"\U0001F3F7\uFE0F");
    static inline const QString defaultClusterColorHex = QStringLiteral("#8E8E93");

    struct Content {
        GraphData graph;
        // The reader had to invent an id or a date: such values change at every read until
        // the file is written again, so the reader of the file writes it back.
        bool madeDefaults = false;
    };

    // Missing dates read as `now`.
    static Result<Content, RecoverableJSONFile::DecodeFailure> decode(const QByteArray &bytes, Date now);
    // Always version 1; fails on a number that is not finite.
    static Result<QByteArray, QString> encode(const GraphData &graph);

    static RecoverableJSONFile::Codec<Content> codec(const Clock &clock);
};

} // namespace talvor
