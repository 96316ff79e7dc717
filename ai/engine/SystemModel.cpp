/*
 * Answers each availability question with no and each request with none, from one shared instance
 * built on first use.
 */
#include "ai/engine/SystemModel.h"

namespace talvor {

bool SystemModel::isAvailable(const QString &) const
{
    return false;
}

QCoro::Task<std::optional<QString>> SystemModel::respond(QString, QString, int, CancelToken)
{
    co_return std::nullopt;
}

SystemModel &SystemModel::shared()
{
    static SystemModel model;
    return model;
}

} // namespace talvor
