// Writes batches to a WebDAV account until it is killed (by pid): batch N saves the records
// "N-0" to "N-9", each with an asset of its own, and prints "N" once the batch is on the
// server. Arguments: the folder address, the user, the password, an asset folder.
#include "platform/webdav/WebDavCloudContainer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace talvor;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5)
        return 1;
    WebDavCloudContainerOptions options;
    options.identifier = QStringLiteral("iCloud.com.ostrelvandrik.Talvor");
    options.endpoint.folderURL = QUrl(arguments[1]);
    options.endpoint.user = arguments[2];
    options.endpoint.password = arguments[3];
    options.assetFolder = arguments[4];
    Result<std::unique_ptr<WebDavCloudContainer>, CloudError> container = WebDavCloudContainer::open(options);
    if (!container)
        return 2;
    CloudDatabase &database = (*container)->privateCloudDatabase();
    const CloudZoneID zone{QStringLiteral("TalvorDocumentsV1")};
    if (!database.saveZone({zone}))
        return 3;
    QTemporaryDir files;
    for (int batch = 0;; ++batch) {
        QList<CloudRecord> records;
        for (int i = 0; i < 10; ++i) {
            const QString name = QStringLiteral("%1-%2").arg(batch).arg(i);
            QFile file(files.filePath(name));
            if (!file.open(QIODevice::WriteOnly))
                return 4;
            // Large enough that a kill often falls while the assets are on their way.
            file.write(QByteArray(256 * 1024, char('a' + i)) + name.toUtf8());
            file.close();
            CloudRecord record(QStringLiteral("TalvorDocumentV1"), CloudRecordID{name, zone});
            record.setValue(QStringLiteral("payload"), CloudAsset::fromFile(file.fileName()));
            records.append(record);
        }
        Result<CloudModifyRecordsResult, CloudError> written =
            database.modifyRecords(records, {}, CloudSavePolicy::AllKeys, true);
        if (!written || written->partialFailure())
            return 5;
        std::printf("%d\n", batch);
        std::fflush(stdout);
    }
}
