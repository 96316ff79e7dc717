#pragma once

#include "core/Date.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <variant>

namespace talvor {

// One value of the user-defaults store. It keeps its exact type, so an integer never reads
// as a floating-point number, a string of digits never reads as an integer and a Boolean
// never reads as a number.
class DefaultsValue {
public:
    enum class Type { Integer, Double, String, Boolean, Array, Dictionary, Data, Date };
    using Array = QList<DefaultsValue>;
    using Dictionary = QMap<QString, DefaultsValue>;

    // Any integer type that fits in 64 signed bits; not bool or the character types.
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, char> && !std::same_as<I, char8_t>
                 && !std::same_as<I, char16_t> && !std::same_as<I, char32_t> && !std::same_as<I, wchar_t>
                 && (std::is_signed_v<I> || sizeof(I) < sizeof(qint64)))
    DefaultsValue(I integer) : m_value(qint64(integer)) {}
    DefaultsValue(double number) : m_value(number) {}
    DefaultsValue(bool boolean) : m_value(boolean) {}
    DefaultsValue(QString text) : m_value(std::move(text)) {}
    DefaultsValue(const QStringList &texts);
    DefaultsValue(Array array) : m_value(std::move(array)) {}
    DefaultsValue(Dictionary dictionary) : m_value(std::move(dictionary)) {}
    DefaultsValue(QByteArray data) : m_value(std::move(data)) {}
    DefaultsValue(Date date) : m_value(date) {}
    // A pointer would otherwise turn into a Boolean.
    template <typename T>
    DefaultsValue(T *) = delete;

    Type type() const { return Type(m_value.index()); }

    // The value when it has that exact type, else none.
    std::optional<qint64> integer() const { return get<qint64>(); }
    std::optional<double> floating() const { return get<double>(); }
    std::optional<bool> boolean() const { return get<bool>(); }
    std::optional<QString> string() const { return get<QString>(); }
    std::optional<Array> array() const { return get<Array>(); }
    std::optional<Dictionary> dictionary() const { return get<Dictionary>(); }
    std::optional<QByteArray> data() const { return get<QByteArray>(); }
    std::optional<Date> date() const { return get<Date>(); }
    // An array whose every element is a string; none for anything else.
    std::optional<QStringList> stringArray() const;

    bool operator==(const DefaultsValue &) const = default;

private:
    template <typename T>
    std::optional<T> get() const
    {
        if (const T *value = std::get_if<T>(&m_value))
            return *value;
        return std::nullopt;
    }

    // In the order of Type.
    std::variant<qint64, double, QString, bool, Array, Dictionary, QByteArray, Date> m_value;
};

} // namespace talvor
