/*
 * Checks the text that cloudSyncErrorMessage gives for a failed notes sync. The data function
 * builds a table of failures and expected texts, and QtTest runs the test slot once per row,
 * comparing the whole string. Several failures share one text, so the two repeated texts are kept
 * as constants and the others stand in their rows.
 */
#include "notes/sync/NotesSyncError.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

// QTest keeps column values as meta types, so the failure type must be declared as one. The macro
// specialises a Qt template and has to stand outside any other namespace.
Q_DECLARE_METATYPE(talvor::NotesSyncFailure)

namespace {

const QString general =
    u"Couldn't sync notes with the cloud. Changes are saved on this computer. If the problem persists, "
    "contact Talvor support."_s;
const QString retryLater = u"The cloud is unavailable. Changes are saved on this computer; sync will retry later."_s;

// The return turns the CloudError into the failure variant. A row's values must have exactly their
// column's type, so a bare CloudError would not fit the "failure" column.
NotesSyncFailure cloud(CloudErrorCode code)
{
    return CloudError::make(code);
}

} // namespace

class NotesSyncErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneTextPerFailure_data()
    {
        QTest::addColumn<NotesSyncFailure>("failure");
        QTest::addColumn<QString>("text");
        // The code's number goes into the row name, which keeps the names of these rows apart.
        for (const CloudErrorCode code :
             {CloudErrorCode::NetworkUnavailable, CloudErrorCode::NetworkFailure, CloudErrorCode::ServiceUnavailable,
              CloudErrorCode::RequestRateLimited, CloudErrorCode::ZoneBusy})
            QTest::addRow("cloud code %d", int(code)) << cloud(code) << retryLater;
        QTest::newRow("not signed in") << cloud(CloudErrorCode::NotAuthenticated)
                                       << u"Not signed in to a sync server: set one up in Settings > Sync Server. Notes are kept on this computer."_s;
        QTest::newRow("server record changed")
            << cloud(CloudErrorCode::ServerRecordChanged)
            << u"A newer version is in the cloud. Changes are saved; sync will retry."_s;
        QTest::newRow("quota") << cloud(CloudErrorCode::QuotaExceeded)
                               << u"Cloud storage is full. Changes are saved on this computer."_s;
        QTest::newRow("zone not found") << cloud(CloudErrorCode::ZoneNotFound) << general;
        CloudError partial = CloudError::make(CloudErrorCode::PartialFailure);
        QTest::newRow("partial failure of network items") << NotesSyncFailure(partial) << general;
        QTest::newRow("records removed")
            << NotesSyncFailure(NotesSyncError::CloudRecordsRemoved)
            << u"Cloud records were removed outside Talvor. Sync stopped to protect local data."_s;
        QTest::newRow("build without the cloud")
            << NotesSyncFailure(NotesSyncError::UnavailableInThisBuild)
            << u"Notes are saved on this computer. Cloud sync is not available in this build yet."_s;
        // The error's own description must not reach the user: the general text is expected in its
        // place.
        QTest::newRow("file error") << NotesSyncFailure(FileError {28, u"No space left on device"_s}) << general;
        QTest::newRow("store error") << NotesSyncFailure(LocalNotesStoreError::of(LocalNotesStoreError::Kind::Damaged))
                                     << general;
    }
    void oneTextPerFailure()
    {
        QFETCH(NotesSyncFailure, failure);
        QFETCH(QString, text);
        QCOMPARE(cloudSyncErrorMessage(failure), text);
    }
};

TALVOR_TEST_MAIN(NotesSyncErrorTest)
#include "tst_notessyncerror.moc"
