#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace talvor {

// A canonical planning JSON text being written piece by piece, and whether it met a number
// JSON cannot carry (written as null, like the generic encoder does).
struct CanonicalJsonText {
    QByteArray bytes;
    bool hasNonFiniteNumber = false;
};

// Writes one JSON object straight into canonical planning JSON (the form of
// canonicalPlanningJson: compact, "/" escaped), without building a QJsonObject first. The
// caller gives the members in ascending code-point order of their keys; absent optional
// members are left out.
class CanonicalObjectWriter {
public:
    // Opens the object at the end of `out`.
    explicit CanonicalObjectWriter(CanonicalJsonText &out);
    // Closes it.
    ~CanonicalObjectWriter();
    CanonicalObjectWriter(const CanonicalObjectWriter &) = delete;
    CanonicalObjectWriter &operator=(const CanonicalObjectWriter &) = delete;

    void text(QStringView key, QStringView value);
    void optionalText(QStringView key, const std::optional<QString> &value);
    void texts(QStringView key, const QStringList &values);
    void integer(QStringView key, qint64 value);
    void optionalInteger(QStringView key, const std::optional<qint64> &value);
    void number(QStringView key, double value);
    void boolean(QStringView key, bool value);
    // Bytes as standard Base64 text with padding.
    void bytes(QStringView key, const QByteArray &value);
    void optionalBytes(QStringView key, const std::optional<QByteArray> &value);

    // Writes the key and hands back the text for the caller to write the member's value.
    CanonicalJsonText &member(QStringView key);

    // An array of `values`, each written by `write(text, value)`.
    template <typename List, typename Write>
    void array(QStringView key, const List &values, Write write)
    {
        writeArray(member(key), values, write);
    }

    // The same array as a value of its own, at the end of `out`.
    template <typename List, typename Write>
    static void writeArray(CanonicalJsonText &out, const List &values, Write write)
    {
        out.bytes += '[';
        bool first = true;
        for (const auto &value : values) {
            if (!first)
                out.bytes += ',';
            first = false;
            write(out, value);
        }
        out.bytes += ']';
    }

private:
    CanonicalJsonText &m_out;
    bool m_first = true;
};

// Appends `text` as a canonical planning JSON string.
void appendCanonicalText(QByteArray &out, QStringView text);
// Appends `bytes` as a canonical planning JSON string of their Base64 text.
void appendCanonicalBytes(QByteArray &out, const QByteArray &bytes);

} // namespace talvor
