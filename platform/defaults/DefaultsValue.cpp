/*
 * Converts between a list of strings and an array value whose elements are each typed as strings.
 */
#include "platform/defaults/DefaultsValue.h"

namespace talvor {

DefaultsValue::DefaultsValue(const QStringList &texts) : m_value(Array(texts.cbegin(), texts.cend())) {}

std::optional<QStringList> DefaultsValue::stringArray() const
{
    const Array *elements = std::get_if<Array>(&m_value);
    if (!elements)
        return std::nullopt;
    QStringList texts;
    texts.reserve(elements->size());
    for (const DefaultsValue &element : *elements) {
        const QString *text = std::get_if<QString>(&element.m_value);
        // One element of another type makes the whole result none, while an empty array gives an
        // empty list.
        if (!text)
            return std::nullopt;
        texts.append(*text);
    }
    return texts;
}

} // namespace talvor
