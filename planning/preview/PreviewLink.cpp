/*
 * Turns a link into JSON and back by handing both ends to PreviewReference, and compares links.
 */
#include "planning/preview/PreviewLink.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"

using namespace Qt::StringLiterals;

namespace talvor {

QJsonObject PreviewLink::toJson() const
{
    return {{u"id"_s, id}, {u"first"_s, first.toJson()}, {u"second"_s, second.toJson()}};
}

Result<PreviewLink, JsonDecodeError> PreviewLink::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    PreviewLink link;
    link.id = reader.string("id"_L1);
    // Each end is decoded by its own fromJson, so an unknown kind text in either is reported
    // there.
    link.first = reader.value<PreviewReference>("first"_L1, PreviewReference::fromJson);
    link.second = reader.value<PreviewReference>("second"_L1, PreviewReference::fromJson);
    return reader.result(link);
}

bool PreviewLink::operator==(const PreviewLink &other) const
{
    // Direction counts: a link from A to B differs from one from B to A.
    return canonicallyEqual(id, other.id) && first == other.first && second == other.second;
}

} // namespace talvor
