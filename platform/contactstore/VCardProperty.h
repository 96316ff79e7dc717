#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace talvor {

// One parameter of a content line. A parameter written without a name ("TEL;HOME:", as older
// writers do) has an empty name and stands for a TYPE value.
struct VCardParameter {
    QString name;
    // The values as written, quotes removed; a quoted value may itself hold commas.
    QStringList values;

    bool operator==(const VCardParameter &) const = default;
};

// One content line of a card: "[group.]NAME[;param...]:value".
struct VCardProperty {
    QString group;
    QString name;
    QList<VCardParameter> parameters;
    // The value as written in the file, still escaped.
    QString value;
    // The physical lines this property was read from, folding and line breaks included;
    // empty for a property made or changed here, which is written afresh.
    QByteArray raw;

    bool is(QStringView propertyName) const { return name.compare(propertyName, Qt::CaseInsensitive) == 0; }
    bool inGroup(QStringView groupName) const
    {
        return !group.isEmpty() && group.compare(groupName, Qt::CaseInsensitive) == 0;
    }

    // Every value of the parameters named `parameterName`, split at commas.
    QStringList parameterValues(QStringView parameterName) const;
    // The TYPE values, lower-cased, with the nameless parameters among them.
    QStringList typeTokens() const;
    // Drops the TYPE values (and nameless parameters) for which `drop` holds; a parameter
    // left without values goes as well.
    template <typename Predicate>
    void removeTypeTokens(Predicate drop);
    void addTypeTokens(const QStringList &tokens);
    void removeParameter(QStringView parameterName);

    bool operator==(const VCardProperty &) const = default;
};

template <typename Predicate>
void VCardProperty::removeTypeTokens(Predicate drop)
{
    for (qsizetype p = parameters.size() - 1; p >= 0; --p) {
        VCardParameter &parameter = parameters[p];
        if (!parameter.name.isEmpty() && parameter.name.compare(u"TYPE", Qt::CaseInsensitive) != 0)
            continue;
        QStringList kept;
        for (const QString &value : std::as_const(parameter.values)) {
            QStringList tokens = value.split(u',');
            tokens.removeIf([&](const QString &token) { return drop(token.trimmed().toLower()); });
            if (!tokens.isEmpty())
                kept.append(tokens.join(u','));
        }
        parameter.values = kept;
        if (parameter.values.isEmpty())
            parameters.removeAt(p);
    }
}

} // namespace talvor
