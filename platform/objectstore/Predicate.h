#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteValue.h"
#include "platform/objectstore/AttributeValue.h"

#include <QList>
#include <QString>

namespace talvor {

class EntityDescription;
class ManagedObject;

// Which objects a fetch returns: comparisons of an attribute with a value, all of which must
// hold; no comparison matches every object. Values always reach SQLite as bound parameters.
// No value equals no value, and no value differs from every value, in SQL and in memory alike.
class Predicate {
public:
    Predicate() = default;

    static Predicate equal(QString attribute, AttributeValue value);
    static Predicate notEqual(QString attribute, AttributeValue value);

    // Both this and `other` must hold.
    Predicate operator&&(const Predicate &other) const;

    bool matches(const ManagedObject &object) const;

    // The WHERE clause (empty when everything matches) and its parameters, for `entity`.
    struct Sql {
        QString where;
        QList<SqliteValue> parameters;
    };
    // Fails with the name of an attribute the entity does not have.
    Result<Sql, QString> sql(const EntityDescription &entity) const;

private:
    struct Comparison {
        QString attribute;
        bool equal = true;
        AttributeValue value;
    };

    QList<Comparison> m_comparisons;
};

} // namespace talvor
