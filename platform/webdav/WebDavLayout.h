#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// Where a container's data lives under the account's folder (see docs/webdav-layout.md).
// Every path is made here from the layer's own names: the container identifier, an encoded
// zone name, an incarnation UUID, commit numbers and SHA-256 digests. Nothing read from the
// server (record names least of all) ever becomes part of a path.
class WebDavLayout {
public:
    explicit WebDavLayout(QString containerIdentifier) : m_container(std::move(containerIdentifier)) {}

    // Commit and snapshot file names: 20 decimal digits and ".json".
    static QString numberedFile(qint64 number);
    static std::optional<qint64> numberOfFile(QStringView name);
    // A commit's folder name: the 20 digits alone.
    static QString numberedFolder(qint64 number);
    static std::optional<qint64> numberOfFolder(QStringView name);
    // A zone's folder name: ASCII letters, digits, "-" and "_" as they are, every other UTF-8
    // byte as "~" and two upper-case hexadecimal digits; none for a name too long for a path.
    static std::optional<QString> zoneFolder(QStringView zoneName);
    static std::optional<QString> zoneNameOfFolder(QStringView folder);

    QString containerFolder() const { return m_container + u'/'; }
    QString accountFile() const { return m_container + QStringLiteral("/account.json"); }
    // Made with MKCOL by the one computer that writes the account file, while it writes it.
    QString accountClaimFolder() const { return m_container + QStringLiteral("/account-claim/"); }
    QString probeFolder() const { return m_container + QStringLiteral("/probe/"); }
    QString zonesFolder() const { return m_container + QStringLiteral("/zones/"); }
    QString zoneFolderPath(const QString &folder) const { return zonesFolder() + folder + u'/'; }
    QString zoneFile(const QString &folder) const { return zoneFolderPath(folder) + QStringLiteral("zone.json"); }
    QString incarnationFolder(const QString &folder, const QString &incarnation) const
    {
        return zoneFolderPath(folder) + incarnation + u'/';
    }
    QString commitsFolder(const QString &folder, const QString &incarnation) const
    {
        return incarnationFolder(folder, incarnation) + QStringLiteral("commits/");
    }
    // Made with MKCOL to claim the number: only one writer's MKCOL of a folder succeeds.
    QString commitFolder(const QString &folder, const QString &incarnation, qint64 number) const
    {
        return commitsFolder(folder, incarnation) + numberedFolder(number) + u'/';
    }
    QString commitFile(const QString &folder, const QString &incarnation, qint64 number) const
    {
        return commitFolder(folder, incarnation, number) + QStringLiteral("commit.json");
    }
    QString snapshotsFolder(const QString &folder, const QString &incarnation) const
    {
        return incarnationFolder(folder, incarnation) + QStringLiteral("snapshots/");
    }
    QString assetsFolder(const QString &folder, const QString &incarnation) const
    {
        return incarnationFolder(folder, incarnation) + QStringLiteral("assets/");
    }

private:
    QString m_container;
};

} // namespace talvor
