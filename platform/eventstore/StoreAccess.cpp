/*
 * Holds one authorization status per entity type, loaded from a JSON file at construction and
 * saved whenever it changes. A request returns a decided status at once, else waits for a question
 * already being asked, else asks the authorizer itself. The answer goes through setStatus(), whose
 * signal resumes the waiting requests. The lock guards the statuses alone.
 */
#include "platform/eventstore/StoreAccess.h"

#include "core/Clock.h"
#include "core/DurableFile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

namespace talvor {
namespace {

const char *keyOf(EntityType type)
{
    return type == EntityType::Event ? "event" : "reminder";
}

AuthorizationStatus statusOf(int value)
{
    // A number outside 0 to 4, such as 7, counts as not determined, so the next request asks
    // again.
    return value >= 0 && value <= 4 ? AuthorizationStatus(value) : AuthorizationStatus::NotDetermined;
}

} // namespace

QCoro::Task<AuthorizationStatus> FixedAuthorizer::authorize(EntityType)
{
    ++m_questions;
    co_return m_answer;
}

StoreAccess::StoreAccess(QString file, std::shared_ptr<AccessAuthorizer> authorizer, QObject *parent)
    : QObject(parent), m_file(std::move(file)), m_authorizer(std::move(authorizer))
{
    // File times are the wall clock's.
    removeLeftoverTemporaryFiles(QFileInfo(m_file).path(), Clock::system().now());
    if (auto bytes = readWholeFile(m_file)) {
        const QJsonObject json = QJsonDocument::fromJson(*bytes).object();
        // A missing key gives 0, and text that is not a JSON object has no keys, so both leave the
        // type undetermined.
        for (EntityType type : {EntityType::Event, EntityType::Reminder})
            m_status[int(type)] = statusOf(json.value(QLatin1String(keyOf(type))).toInt(0));
    }
}

QString StoreAccess::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/calendar-access.json");
}

StoreAccess &StoreAccess::shared()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static StoreAccess *instance = new StoreAccess(defaultFile(), nullptr);
    return *instance;
}

void StoreAccess::setAuthorizer(std::shared_ptr<AccessAuthorizer> authorizer)
{
    m_authorizer = std::move(authorizer);
}

AuthorizationStatus StoreAccess::status(EntityType type) const
{
    std::lock_guard guard(m_lock);
    return m_status[int(type)];
}

Result<void, StoreError> StoreAccess::save() const
{
    QJsonObject json;
    {
        std::lock_guard guard(m_lock);
        for (EntityType type : {EntityType::Event, EntityType::Reminder})
            json.insert(QLatin1String(keyOf(type)), int(m_status[int(type)]));
    }
    if (auto written = writeFileDurably(m_file, QJsonDocument(json).toJson()); !written)
        return Failure{StoreError{StoreError::Code::FileNotWritable, m_file, written.error().description}};
    return {};
}

Result<void, StoreError> StoreAccess::setStatus(EntityType type, AuthorizationStatus status)
{
    {
        std::lock_guard guard(m_lock);
        // An unchanged status neither writes the file nor emits the signal.
        if (m_status[int(type)] == status)
            return {};
        m_status[int(type)] = status;
    }
    // save() takes the same non-recursive lock, so it must have been released by now. The signal
    // follows even a failed save, because the status in memory has changed.
    auto saved = save();
    Q_EMIT statusChanged(type, status);
    return saved;
}

QCoro::Task<bool> StoreAccess::request(EntityType type)
{
    while (true) {
        const AuthorizationStatus current = status(type);
        if (current != AuthorizationStatus::NotDetermined)
            co_return current == AuthorizationStatus::FullAccess;
        if (!m_asking[int(type)])
            break;
        // Another caller is asking the user right now; take its answer.
        auto answered = qCoro(this, &StoreAccess::statusChanged);
        // The signal also fires for the other entity type, so the loop checks the status again.
        co_await answered;
    }
    // Without an authorizer nobody was asked: the request fails, and nothing is decided.
    std::shared_ptr<AccessAuthorizer> authorizer = m_authorizer;
    if (!authorizer)
        co_return false;
    m_asking[int(type)] = true;
    QCoro::Task<AuthorizationStatus> asking = authorizer->authorize(type);
    // The local pointer keeps the authorizer alive during the wait, even if setAuthorizer()
    // replaces it.
    AuthorizationStatus answer = co_await asking;
    // An undecided answer must not be stored: it would change nothing, no signal would follow, and
    // waiting requests would stay suspended.
    if (answer != AuthorizationStatus::FullAccess && answer != AuthorizationStatus::WriteOnly)
        answer = AuthorizationStatus::Denied;
    m_asking[int(type)] = false;
    (void)setStatus(type, answer);
    co_return answer == AuthorizationStatus::FullAccess;
}

} // namespace talvor
