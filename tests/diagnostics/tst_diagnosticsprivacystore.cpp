/*
 * Checks how the diagnostics privacy store keeps its identity, an optional token and a
 * pending-erasure flag, in one JSON file below a given folder. The tests open a store on a fresh
 * temporary folder, most of them call ensureToken or save on it, and then they compare the state
 * in memory or the file on disk with what is expected. The helpers build the file's path, plant
 * content before a store is opened and read permission bits. The installation identifier comes
 * from a static function, so its test needs a store only to obtain a real token.
 */
#include "diagnostics/DiagnosticsPrivacyStore.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <sys/stat.h>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

QString identityFile(const QTemporaryDir &folder)
{
    return folder.filePath(u"PrivateDiagnosticsV3/identity.json"_s);
}

// Has to run before open(), which reads the content. The folder is made first because QFile does
// not create missing parent folders.
void writeIdentityFile(const QTemporaryDir &folder, const QByteArray &content)
{
    QDir().mkpath(folder.filePath(u"PrivateDiagnosticsV3"_s));
    QFile file(identityFile(folder));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

mode_t privacyModeOf(const QString &path)
{
    struct stat status;
    // Zeroed so that a stat call that fills in nothing gives mode 0, which matches neither 0600
    // nor 0700.
    std::memset(&status, 0, sizeof status);
    ::stat(QFile::encodeName(path).constData(), &status);
    // Keeps the nine permission bits and drops the file type that st_mode also holds: 0100600 for
    // a regular file becomes 0600.
    return status.st_mode & 0777;
}

} // namespace

class DiagnosticsPrivacyStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openingReadsOnlyATrustworthyFile_data()
    {
        // 64 characters is the length that opens; the rows with 63 and 65 are refused.
        const QByteArray token(64, 'c');
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<bool>("pending");
        QTest::newRow("no token") << QByteArray("{\"pendingErasure\":false}") << true << false << false;
        QTest::newRow("token") << "{\"token\":\"" + token + "\",\"pendingErasure\":false}" << true << true << false;
        // The keys stand in the opposite order to the row above, so their order must not matter.
        QTest::newRow("token pending") << "{\"pendingErasure\":true,\"token\":\"" + token + "\"}" << true << true
                                       << true;
        QTest::newRow("other keys ignored") << QByteArray("{\"pendingErasure\":false,\"colour\":\"blue\"}") << true << false << false;
        // The length is right here, so upper case alone has to be enough for a refusal.
        QTest::newRow("capital digits") << "{\"token\":\"" + QByteArray(64, 'C') + "\",\"pendingErasure\":false}"
                                        << false << false << false;
        QTest::newRow("63 characters") << "{\"token\":\"" + QByteArray(63, 'c') + "\",\"pendingErasure\":false}"
                                       << false << false << false;
        QTest::newRow("65 characters") << "{\"token\":\"" + QByteArray(65, 'c') + "\",\"pendingErasure\":false}"
                                       << false << false << false;
        // A pending erasure needs a token to go with it, while a token without a pending erasure
        // is fine.
        QTest::newRow("pending without token") << QByteArray("{\"pendingErasure\":true}") << false << false << false;
        QTest::newRow("no pending flag") << "{\"token\":\"" + token + "\"}" << false << false << false;
        QTest::newRow("flag as text") << QByteArray("{\"pendingErasure\":\"false\"}") << false << false << false;
        QTest::newRow("not JSON") << QByteArray("token=abc") << false << false << false;
    }

    void openingReadsOnlyATrustworthyFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, opens);
        QFETCH(bool, hasToken);
        QFETCH(bool, pending);
        QTemporaryDir folder;
        writeIdentityFile(folder, content);
        const auto store = DiagnosticsPrivacyStore::open(folder.path());
        QCOMPARE(store.hasValue(), opens);
        // The token and flag columns count only for rows that open; a refused file yields no store
        // to ask.
        if (store) {
            QCOMPARE((*store)->state().token.has_value(), hasToken);
            QCOMPARE((*store)->state().pendingErasure, pending);
        }
        // Opening never repairs or removes what it found.
        QFile file(identityFile(folder));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    void withoutAFileNothingIsMadeUntilTheFirstToken()
    {
        QTemporaryDir folder;
        auto store = DiagnosticsPrivacyStore::open(folder.path());
        QVERIFY(store);
        QCOMPARE((*store)->state(), DiagnosticsPrivacyStore::State{});
        // Looks for the folder and not just the file, so even an empty folder left behind by
        // open() fails here.
        QVERIFY(!QFile::exists(folder.filePath(u"PrivateDiagnosticsV3"_s)));

        const auto token = (*store)->ensureToken();
        QVERIFY(token);
        QVERIFY(DiagnosticsPrivacyStore::isValidToken(*token));
        // The token is never readable by others, not even while it is being written.
        QCOMPARE(privacyModeOf(identityFile(folder)), mode_t(0600));
        QCOMPARE(privacyModeOf(folder.filePath(u"PrivateDiagnosticsV3"_s)), mode_t(0700));

        // The second call answers from memory: a file removed meanwhile stays removed.
        QVERIFY(QFile::remove(identityFile(folder)));
        QCOMPARE((*store)->ensureToken().value(), *token);
        QVERIFY(!QFile::exists(identityFile(folder)));
    }

    void savedStateReadsBack()
    {
        QTemporaryDir folder;
        auto store = DiagnosticsPrivacyStore::open(folder.path());
        const QString token = (*store)->ensureToken().value();
        QVERIFY((*store)->save(token, true));
        // A second store has nothing in memory from the first, so this state can only come from
        // the file.
        auto reopened = DiagnosticsPrivacyStore::open(folder.path());
        QCOMPARE((*reopened)->state(), (DiagnosticsPrivacyStore::State{token, true}));

        QVERIFY((*reopened)->save(std::nullopt, false));
        QFile file(identityFile(folder));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Saving without a token leaves its key out altogether instead of writing null, and the
        // JSON is compact. The comparison is by bytes, so added whitespace would fail too.
        QCOMPARE(file.readAll(), QByteArray("{\"pendingErasure\":false}"));
    }

    void aFailedSaveKeepsTheState()
    {
        QTemporaryDir folder;
        // A file where the folder belongs: no user, root included, can create the identity.
        QFile blocker(folder.filePath(u"PrivateDiagnosticsV3"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto store = DiagnosticsPrivacyStore::open(folder.path());
        QVERIFY(store);
        QVERIFY(!(*store)->ensureToken());
        // The token has the accepted length, so that the refusal comes from the blocked folder and
        // not from the token's form.
        QVERIFY(!(*store)->save(QString(64, QLatin1Char('d')), true));
        // Neither the token that ensureToken could not store nor the values passed to save may
        // show up in memory.
        QCOMPARE((*store)->state(), DiagnosticsPrivacyStore::State{});
    }

    void theInstallationIdentifierIsDerivedFromTheToken()
    {
        // The identifier is the first 16 bytes of the token's SHA-256 with the version and variant
        // bits of a UUID set. For "abc" the digest starts BA7816BF 8F01CFEA 414140DE 5DAE2223, so
        // CFEA becomes 4FEA and 4141 becomes 8141.
        QCOMPARE(DiagnosticsPrivacyStore::installationID(u"abc"_s),
                 QUuid(u"BA7816BF-8F01-4FEA-8141-40DE5DAE2223"_s));
        QTemporaryDir folder;
        auto store = DiagnosticsPrivacyStore::open(folder.path());
        const QString text = DiagnosticsPrivacyStore::installationID((*store)->ensureToken().value())
                                 .toString(QUuid::WithoutBraces)
                                 .toUpper();
        // Without braces, index 14 is the version digit and index 19 the variant digit, whose top
        // two bits are 10 and so allow just 8, 9, A or B.
        QCOMPARE(text[14], QLatin1Char('4'));
        QVERIFY(QStringLiteral("89AB").contains(text[19]));
    }
};

TALVOR_TEST_MAIN(DiagnosticsPrivacyStoreTest)
#include "tst_diagnosticsprivacystore.moc"
