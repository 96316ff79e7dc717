/*
 * Runs each keychain request as a coroutine: a job is made and configured, started and awaited,
 * and its error is mapped to a SecretResult. Reading, writing and removing share these steps and
 * differ in the job type and in what is done before or after the run. Each keeps its job in its
 * own coroutine frame, because `run` only borrows the pointer.
 */
#include "platform/secrets/SecretStore.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace talvor {

namespace {

template <typename Job> std::unique_ptr<Job> makeJob(const QString &service, const QString &key)
{
    auto job = std::make_unique<Job>(service);
    // The unique_ptr is the sole owner; a job that deleted itself once finished could be gone
    // before its error and data are read.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<SecretResult> run(QKeychain::Job *job)
{
    // The wait is set up before the start, so that a job finishing at once is not missed.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
    SecretResult result;
    result.detail = job->errorString();
    // An error value without a case would leave `error` empty and pass for success.
    switch (job->error()) {
    case QKeychain::NoError:
        break;
    case QKeychain::EntryNotFound:
        result.error = SecretError::NotFound;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::NotImplemented:
        result.error = SecretError::Unavailable;
        break;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        result.error = SecretError::Failed;
        break;
    }
    co_return result;
}

} // namespace

SecretStore::SecretStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<SecretResult> SecretStore::read(QString key) const
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    QCoro::Task<SecretResult> running = run(job.get());
    SecretResult result = co_await running;
    if (result.ok())
        result.data = job->binaryData();
    co_return result;
}

QCoro::Task<SecretResult> SecretStore::write(QString key, QByteArray data) const
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setBinaryData(data);
    QCoro::Task<SecretResult> running = run(job.get());
    SecretResult result = co_await running;
    co_return result;
}

QCoro::Task<SecretResult> SecretStore::remove(QString key) const
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    QCoro::Task<SecretResult> running = run(job.get());
    SecretResult result = co_await running;
    // Only the error is cleared; `detail` keeps the service's text even though ok() is now true.
    if (result.error == SecretError::NotFound)
        result.error.reset();
    co_return result;
}

} // namespace talvor
