/*
 * Encodes, decodes, compares and hashes a kind and key pair. Equality and hashing both treat
 * canonically equivalent keys as one, so references can serve as hash keys.
 */
#include "planning/preview/PreviewReference.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace talvor {

QString PreviewReference::keyString() const
{
    // No raw value contains a colon, so the first colon ends the kind even when the key has more.
    return rawValue(kind) + u':' + key;
}

QJsonObject PreviewReference::toJson() const
{
    return {{u"kind"_s, rawValue(kind)}, {u"key"_s, key}};
}

Result<PreviewReference, JsonDecodeError> PreviewReference::fromJson(const QJsonValue &json, const QString &path)
{
    JsonObjectReader reader(json, path);
    const QString kindText = reader.string("kind"_L1);
    PreviewReference reference;
    reference.key = reader.string("key"_L1);
    // The kind text is judged only once both strings were read without error.
    if (!reader.error()) {
        if (const std::optional<PreviewObjectKind> kind = previewObjectKindFromRawValue(kindText))
            reference.kind = *kind;
        else
            reader.failDataCorrupted("kind"_L1, u"Cannot initialize PreviewObjectKind from invalid String value %1"_s.arg(kindText));
    }
    return reader.result(reference);
}

bool PreviewReference::operator==(const PreviewReference &other) const
{
    return kind == other.kind && canonicallyEqual(key, other.key);
}

size_t qHash(const PreviewReference &reference, size_t seed)
{
    // Normalising makes "é" as U+00E9 and as "e" plus U+0301 hash alike, as == requires.
    return qHashMulti(seed, reference.kind, nfc(reference.key));
}

} // namespace talvor
