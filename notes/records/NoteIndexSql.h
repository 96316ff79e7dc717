#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteStatement.h"

#include <QList>

#include <functional>

namespace talvor {

// Runs `statement` anew with `values`.
inline Result<void, SqliteError> runWith(SqliteStatement &statement, const QList<SqliteValue> &values)
{
    statement.reset();
    if (auto bound = statement.bindAll(values); !bound)
        return bound;
    return statement.run();
}

// Runs `statement` anew with `values`, calling `visit` on every row it answers.
inline Result<void, SqliteError> eachResult(SqliteStatement &statement, const QList<SqliteValue> &values,
                                            const std::function<void(const SqliteStatement &)> &visit)
{
    statement.reset();
    if (auto bound = statement.bindAll(values); !bound)
        return bound;
    for (;;) {
        auto row = statement.step();
        if (!row)
            return Failure{row.error()};
        if (!*row)
            return {};
        visit(statement);
    }
}

} // namespace talvor
