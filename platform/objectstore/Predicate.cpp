/*
 * Builds conditions on attributes and evaluates them in two ways: against an object in memory, or
 * as a parameterised WHERE clause. Both ways walk the same list of comparisons, so a change to
 * what a comparison means has to be made in both.
 */
#include "platform/objectstore/Predicate.h"

#include "platform/objectstore/EntitySql.h"
#include "platform/objectstore/ManagedObject.h"

#include <QStringList>

namespace talvor {

Predicate Predicate::equal(QString attribute, AttributeValue value)
{
    Predicate predicate;
    predicate.m_comparisons.append({std::move(attribute), true, std::move(value)});
    return predicate;
}

Predicate Predicate::notEqual(QString attribute, AttributeValue value)
{
    Predicate predicate;
    predicate.m_comparisons.append({std::move(attribute), false, std::move(value)});
    return predicate;
}

Predicate Predicate::operator&&(const Predicate &other) const
{
    Predicate both = *this;
    both.m_comparisons.append(other.m_comparisons);
    return both;
}

bool Predicate::matches(const ManagedObject &object) const
{
    for (const Comparison &comparison : m_comparisons) {
        // The two sides differ when a comparison fails: for notEqual 3 and a stored 3, the
        // equality is true and `equal` is false, so the object is rejected.
        if ((object.value(comparison.attribute) == comparison.value) != comparison.equal)
            return false;
    }
    return true;
}

Result<Predicate::Sql, QString> Predicate::sql(const EntityDescription &entity) const
{
    Sql sql;
    QStringList terms;
    for (const Comparison &comparison : m_comparisons) {
        // Column names go into the SQL text and cannot be bound, so a name the entity lacks ends
        // the build here.
        if (entity.attributeIndex(comparison.attribute) < 0)
            return Failure{comparison.attribute};
        const QString column = EntitySql::quoted(comparison.attribute);
        // No value needs its own form, since `= NULL` is never true in SQL. It binds nothing, so
        // placeholders and parameters stay equal in number and order.
        if (std::holds_alternative<std::monostate>(comparison.value)) {
            terms.append(column + QLatin1String(comparison.equal ? " IS NULL" : " IS NOT NULL"));
            continue;
        }
        // "=" for equality so that an index serves; "IS NOT" keeps rows without a value.
        terms.append(column + QLatin1String(comparison.equal ? " = ?" : " IS NOT ?"));
        sql.parameters.append(toSqliteValue(comparison.value));
    }
    if (!terms.isEmpty())
        sql.where = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return sql;
}

} // namespace talvor
