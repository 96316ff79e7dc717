#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace talvor {

// Why the desktop's secret service did not do what it was asked.
enum class SecretError {
    // There is no item under that name.
    NotFound,
    // No secret service answers, or it refused (a locked keyring the user did not unlock).
    Unavailable,
    // The service answered with another failure.
    Failed,
};

// The outcome of one call: the item's bytes for a read, nothing for a write or a removal.
struct SecretResult {
    std::optional<SecretError> error;
    QByteArray data;
    // What the service said, for logs and tests; never shown as it is.
    QString detail;

    bool ok() const { return !error; }
};

// Items of the desktop's secret service (the freedesktop Secret Service, as gnome-keyring and
// KWallet offer it) under one service name, each found by its key. Nothing is ever kept in a
// plain file in its place: without a secret service every call fails with Unavailable.
class SecretStore {
public:
    explicit SecretStore(QString service);

    QString service() const { return m_service; }

    QCoro::Task<SecretResult> read(QString key) const;
    QCoro::Task<SecretResult> write(QString key, QByteArray data) const;
    // Removing an item that does not exist succeeds.
    QCoro::Task<SecretResult> remove(QString key) const;

private:
    QString m_service;
};

} // namespace talvor
