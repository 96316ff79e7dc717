/*
 * Checks InviteAccount together with its two stores: settings in a UserDefaults file and the
 * credential in a SecretStore. The settings file and the keyring are shared by all tests of the
 * class, and Qt Test runs them in the order they are declared, so what one test leaves behind is
 * there for the next. The credential tests therefore expect an empty keyring at the start and sign
 * out at the end. Account calls that touch the keyring are asynchronous, and wait() runs each to
 * its end before the next step.
 */
#include "core/async/BlockingWait.h"
#include "invitations/InviteAccount.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/invitations/InviteTestSupport.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

// The password is a parameter so that a test can make a second credential that differs in nothing
// else.
InviteCredential credential(const QString &password = u"app-pass-1234"_s)
{
    InviteCredential made;
    made.email = u"ana@example.test"_s;
    made.host = u"https://127.0.0.1:8443/"_s;
    made.sourceIdentifier = u"source-caldav"_s;
    made.password = password;
    // The half second shows that encoding keeps fractions. 0.5 is exact in binary, so comparing
    // for equality after the round trip is reliable.
    made.verifiedAt = Date(800000000.5);
    return made;
}

} // namespace

// The invitation accounts: address rules, the preferences behind them, the staleness of a
// check, and the credential in a secret service of the test's own.
class InviteAccountTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateKeyring> m_keyring;
    QTemporaryDir m_folder;

    // Opens a new store on the same file with each call, so a second store sees what an earlier
    // one has written out.
    std::unique_ptr<UserDefaults> defaults() { return std::make_unique<UserDefaults>(m_folder.filePath(u"defaults.json"_s)); }

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping in initTestCase() skips all tests of the class, including those that need no
        // keyring.
        if (!test::PrivateKeyring::isInstalled())
            QSKIP("gnome-keyring-daemon is not installed");
        // Has to be running before a test uses a SecretStore, and is kept in a member so that it
        // lasts for all of them.
        m_keyring = std::make_unique<test::PrivateKeyring>();
        QVERIFY(m_keyring->isRunning());
    }

    // A null normalized value marks an address that must be refused.
    void normalizesAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        const QString none;
        // Only the host is lower-cased. The part before the @ keeps its capitals, because a mail
        // server may tell them apart.
        QTest::newRow("trimmed, host lower-cased") << u"  Ana.Lima@Example.TEST \n"_s << u"Ana.Lima@example.test"_s;
        QTest::newRow("plus and hyphen") << u"a+b-c@mail.example.com"_s << u"a+b-c@mail.example.com"_s;
        // An international host stays in Unicode and isn't turned into its ASCII form.
        QTest::newRow("international host") << u"ana@bücher.example"_s << u"ana@bücher.example"_s;
        QTest::newRow("empty") << u""_s << none;
        QTest::newRow("inner space") << u"ana lima@example.test"_s << none;
        QTest::newRow("two @") << u"a@b@example.test"_s << none;
        QTest::newRow("no local part") << u"@example.test"_s << none;
        QTest::newRow("leading dot") << u".ana@example.test"_s << none;
        QTest::newRow("double dot") << u"ana..lima@example.test"_s << none;
        QTest::newRow("query character") << u"ana?x=1@example.test"_s << none;
        QTest::newRow("percent") << u"ana%40@example.test"_s << none;
        QTest::newRow("control character") << u"ana\u0007@example.test"_s << none;
        // U+200B is a zero-width space: the address would look right on screen and still be
        // another one.
        QTest::newRow("format character") << u"ana\u200B@example.test"_s << none;
        QTest::newRow("quote") << u"\"ana\"@example.test"_s << none;
        // This row and the next sit on either side of the limit: 65 bytes before the @ are
        // refused, 64 are accepted.
        QTest::newRow("local part of 65 bytes") << QString(65, u'a') + u"@example.test"_s << none;
        QTest::newRow("local part of 64 bytes") << QString(64, u'a') + u"@example.test"_s
                                                << QString(64, u'a') + u"@example.test"_s;
        // The length is 64 + 1 + 62 + 1 + 62 + 1 + 62 + 5 = 258 bytes. The local part and the host
        // labels are each within their own limits, so it is the total that gets the address
        // refused.
        QTest::newRow("over 254 bytes") << QString(64, u'a') + u'@' + QString(62, u'b') + u'.' + QString(62, u'c')
                                                + u'.' + QString(62, u'd') + u".test"_s
                                        << none;
        QTest::newRow("host label with leading hyphen") << u"ana@-example.test"_s << none;
        QTest::newRow("host with empty label") << u"ana@example..test"_s << none;
        QTest::newRow("host with underscore") << u"ana@ex_ample.test"_s << none;
        // The address is just 73 bytes long, so the refusal comes from the 64-byte label and not
        // from the total.
        QTest::newRow("host label of 64 bytes") << u"ana@"_s + QString(64, u'h') + u".test"_s << none;
    }

    void normalizesAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        // QCOMPARE treats a null and an empty string as equal, so a refused address matches the
        // null rows.
        QCOMPARE(InviteAccount::normalizedEmail(text).value_or(QString()), normalized);
    }

    void credentialRoundTripsAndRefusesIncompleteItems()
    {
        const InviteCredential made = credential();
        QCOMPARE(InviteCredential::decoded(made.encoded()), made);
        InviteCredential hostless = made;
        hostless.host.reset();
        // A missing host leaves its key out of the JSON, and decoding has to give a missing host
        // again, not an empty one.
        QVERIFY(!hostless.encoded().contains("\"host\""));
        QCOMPARE(InviteCredential::decoded(hostless.encoded()), hostless);

        QVERIFY(!InviteCredential::decoded("not json"));
        // The three items that follow are valid JSON with one defect each: no password, an empty
        // e-mail, and a version written as text instead of a number. Decoding gives nothing rather
        // than a half-filled credential.
        QVERIFY(!InviteCredential::decoded(R"({"version":2,"email":"a@b.c","sourceIdentifier":"s","verifiedAt":1})"));
        QVERIFY(!InviteCredential::decoded(
            R"({"version":2,"email":"","sourceIdentifier":"s","password":"p","verifiedAt":1})"));
        QVERIFY(!InviteCredential::decoded(
            R"({"version":"2","email":"a@b.c","sourceIdentifier":"s","password":"p","verifiedAt":1})"));
    }

    void aChangedSettingMakesTheCheckStaleAndIsKept()
    {
        const SecretStore secrets(InviteAccount::secretService);
        {
            // The block ends the first store and account before the file is opened again, so the
            // values compared afterwards come from disk and not from memory.
            auto store = defaults();
            InviteAccount account(*store, secrets);
            const int generation = account.beginVerification(InviteProvider::CalDAV);
            QCOMPARE(account.status(InviteProvider::CalDAV), InviteAccountStatus::checking());
            // Set up after beginVerification(), so the counts below cover the setters alone.
            QSignalSpy changed(&account, &InviteAccount::calDAVChanged);

            account.setCalDAVEmail(u"ana@example.test"_s);
            QCOMPARE(account.status(InviteProvider::CalDAV), InviteAccountStatus::idle());
            // The number goes up when a setting changes, so a check begun under the old one can be
            // recognised as out of date when it finishes.
            QVERIFY(account.verificationGeneration(InviteProvider::CalDAV) > generation);
            QCOMPARE(changed.size(), 1);

            // The same value again changes nothing, not even the generation.
            const int after = account.verificationGeneration(InviteProvider::CalDAV);
            account.setCalDAVEmail(u"ana@example.test"_s);
            QCOMPARE(account.verificationGeneration(InviteProvider::CalDAV), after);
            QCOMPARE(changed.size(), 1);

            // Exchange is another account.
            account.setExchangeHost(u"mail.example.test"_s);
            QCOMPARE(account.verificationGeneration(InviteProvider::CalDAV), after);
            account.setSourceIdentifier(InviteProvider::CalDAV, u"source-caldav"_s);
            account.setCalDAVServer(u"https://dav.example.test/"_s);
        }
        auto store = defaults();
        const InviteAccount reread(*store, secrets);
        QCOMPARE(reread.calDAVEmail(), u"ana@example.test"_s);
        QCOMPARE(reread.exchangeHost(), u"mail.example.test"_s);
        QCOMPARE(reread.sourceIdentifier(InviteProvider::CalDAV), std::optional<QString>(u"source-caldav"_s));
        // A source that was never set reads as no value, which is distinct from an empty string.
        QCOMPARE(reread.sourceIdentifier(InviteProvider::Exchange), std::nullopt);
        QCOMPARE(reread.calDAVServer(), u"https://dav.example.test/"_s);
        // The CalDAV settings are stored under keys named icloud. Renaming the key would lose the
        // choice of existing users.
        QCOMPARE(store->string(u"invite.icloudSourceIdentifier"_s), std::optional<QString>(u"source-caldav"_s));
    }

    void storesLoadsAndSignsOutTheCredential()
    {
        auto store = defaults();
        const SecretStore secrets(InviteAccount::secretService);
        InviteAccount account(*store, secrets);
        // Holds because the earlier tests save no credential, so the keyring is still empty.
        QCOMPARE(wait(account.loadCredential(InviteProvider::CalDAV)), std::nullopt);
        QVERIFY(!wait(account.hasStoredCredential(InviteProvider::CalDAV)));

        QVERIFY(wait(account.saveCredential(InviteProvider::CalDAV, credential())));
        QCOMPARE(wait(account.loadCredential(InviteProvider::CalDAV)), credential());
        QVERIFY(wait(account.hasStoredCredential(InviteProvider::CalDAV)));
        QCOMPARE(wait(account.loadCredential(InviteProvider::Exchange)), std::nullopt);
        // The item is the provider's, under the invitation service, as JSON.
        QCOMPARE(wait(secrets.read(u"icloud"_s)).data, credential().encoded());

        // A second save replaces the item: the load after it gives the new password.
        QVERIFY(wait(account.saveCredential(InviteProvider::CalDAV, credential(u"replaced"_s))));
        QCOMPARE(wait(account.loadCredential(InviteProvider::CalDAV))->password, u"replaced"_s);

        account.setCalDAVEmail(u"ana@example.test"_s);
        // Set to verified so that the idle status below can only come from the sign-out.
        account.setStatus(InviteProvider::CalDAV, InviteAccountStatus::verified());
        QVERIFY(wait(account.signOutAll()));
        QCOMPARE(account.status(InviteProvider::CalDAV), InviteAccountStatus::idle());
        QCOMPARE(wait(account.loadCredential(InviteProvider::CalDAV)), std::nullopt);
        QVERIFY(!wait(account.hasStoredCredential(InviteProvider::CalDAV)));
        // The pending mark is gone once the item has really been deleted. If it stayed, later
        // loads would go on hiding the credential.
        QVERIFY(!store->boolean(u"invite.icloud.signOutPending"_s));
        // The account's settings stay.
        QCOMPARE(account.calDAVEmail(), u"ana@example.test"_s);
    }

    void aPendingSignOutHidesTheItemUntilTheNextSave()
    {
        auto store = defaults();
        const SecretStore secrets(InviteAccount::secretService);
        InviteAccount account(*store, secrets);
        QVERIFY(wait(account.saveCredential(InviteProvider::Exchange, credential())));
        // Puts the store into the state of a sign-out that was asked for while the item is still
        // in the keyring.
        QVERIFY(store->set(u"invite.exchange.signOutPending"_s, DefaultsValue(true)));
        QCOMPARE(wait(account.loadCredential(InviteProvider::Exchange)), std::nullopt);
        // The two questions differ here: loading respects the pending sign-out and gives nothing,
        // while hasStoredCredential() still reports the item that is left to delete.
        QVERIFY(wait(account.hasStoredCredential(InviteProvider::Exchange)));

        // Saving again is a new sign-in, so it clears the mark, and the credential can be loaded
        // once more.
        QVERIFY(wait(account.saveCredential(InviteProvider::Exchange, credential())));
        QVERIFY(!store->boolean(u"invite.exchange.signOutPending"_s));
        QCOMPARE(wait(account.loadCredential(InviteProvider::Exchange)), credential());
        // Removes the item again, so the shared keyring ends up without it.
        QVERIFY(wait(account.signOut(InviteProvider::Exchange)));
    }
};

TALVOR_TEST_MAIN(InviteAccountTest)
#include "tst_inviteaccount.moc"
