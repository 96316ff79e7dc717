/*
 * Gives the WebDAV tests one shared account, zone and container identifier, a container opened
 * over a server's folder, and helpers for writing and reading whole files. Two Computer objects on
 * the same folder URL act as two machines, since each has its own asset folder.
 */
#pragma once

#include "platform/webdav/WebDavCloudContainer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace talvor::test {

inline const QString containerIdentifier = QStringLiteral("iCloud.com.ostrelvandrik.Talvor");
inline const CloudZoneID documents{QStringLiteral("TalvorDocumentsV1")};
inline const QString userName = QStringLiteral("anna");
// The letter outside ASCII makes the encoding of the credentials matter: UTF-8 and Latin-1 give
// different bytes for it.
inline const QString password = QStringLiteral("s3cret-Pässword");

// One computer: a container over the server's folder with an asset cache of its own.
struct Computer {
    // A failed open only prints a warning and leaves the container null, so a test has to check it
    // before calling database(), which dereferences it.
    explicit Computer(const QString &folderURL, WebDavDatabaseOptions options = {}, const Clock *clock = nullptr,
                      std::optional<QSslConfiguration> ssl = std::nullopt, int timeoutMilliseconds = 10000,
                      const Clock *monotonicClock = nullptr)
    {
        WebDavCloudContainerOptions container;
        container.identifier = containerIdentifier;
        container.endpoint.folderURL = QUrl(folderURL);
        container.endpoint.user = userName;
        container.endpoint.password = password;
        container.endpoint.ssl = std::move(ssl);
        container.endpoint.timeoutMilliseconds = timeoutMilliseconds;
        container.assetFolder = assets.path();
        container.clock = clock;
        container.monotonicClock = monotonicClock;
        container.database = options;
        Result<std::unique_ptr<WebDavCloudContainer>, CloudError> opened = WebDavCloudContainer::open(container);
        if (opened)
            this->container = std::move(opened).value();
        else
            qWarning("%s", qPrintable(opened.error().detail));
    }
    CloudDatabase &database() { return container->privateCloudDatabase(); }

    // Declared before the container so that it is destroyed after it: the folder exists as long as
    // the container uses it.
    QTemporaryDir assets;
    std::unique_ptr<WebDavCloudContainer> container;
};

// Returns an empty path if the file can't be opened or is written short.
inline QString writtenFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// An unreadable file and an empty one both give empty bytes.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace talvor::test
