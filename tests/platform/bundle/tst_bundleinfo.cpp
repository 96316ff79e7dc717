/*
 * Checks the application's built-in information dictionary and the rules for reading it. The
 * compiled dictionary is read through BundleInfo::main(), first by key and then through the typed
 * accessors, which must agree. Dictionaries made up by the tests show that a value of the wrong
 * type counts as missing, and that cloud use requires matching entries in the entitlements.
 */
#include "platform/bundle/BundleInfo.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>

using talvor::BundleInfo;

namespace {

// Builds a dictionary with a fixed container identifier and the given entitlement lists. The
// parameters are plain JSON values and not arrays, so a test can also pass a value of the wrong
// type or leave one out.
QJsonObject withEntitlements(const QJsonValue &containers, const QJsonValue &services)
{
    return {
        {QStringLiteral("TalvorCloudContainerIdentifier"), QStringLiteral("iCloud.com.ostrelvandrik.Talvor")},
        {QStringLiteral("Entitlements"),
         QJsonObject{{QStringLiteral("CloudContainerIdentifiers"), containers},
                     {QStringLiteral("CloudServices"), services}}},
    };
}

} // namespace

class TestBundleInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compiledDictionary_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("bundle id") << QStringLiteral("CFBundleIdentifier") << QStringLiteral("com.ostrelvandrik.Talvor");
        QTest::newRow("diagnostics URL") << QStringLiteral("TalvorDiagnosticsSupabaseURL") << QString();
        QTest::newRow("diagnostics key") << QStringLiteral("TalvorDiagnosticsAnonKey") << QString();
        QTest::newRow("diagnostics path") << QStringLiteral("TalvorDiagnosticsEndpointPath") << QString();
        QTest::newRow("app group") << QStringLiteral("TalvorWidgetAppGroup") << QStringLiteral("group.com.ostrelvandrik.Talvor");
        QTest::newRow("URL scheme") << QStringLiteral("TalvorWidgetURLScheme") << QStringLiteral("talvor");
        QTest::newRow("cloud container") << QStringLiteral("TalvorCloudContainerIdentifier")
                                         << QStringLiteral("iCloud.com.ostrelvandrik.Talvor");
        // The macro must expand to a string literal, as QStringLiteral accepts nothing else. The
        // expected version thus follows the project's own, while the build number below is fixed.
        QTest::newRow("version") << QStringLiteral("CFBundleShortVersionString") << QStringLiteral(TALVOR_PROJECT_VERSION);
        QTest::newRow("build") << QStringLiteral("CFBundleVersion") << QStringLiteral("1");
    }

    void compiledDictionary()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const std::optional<QString> value = BundleInfo::main().string(key);
        // Checked before the value is used: a missing key gives no value at all, and dereferencing
        // that would be undefined. QVERIFY leaves the function when it fails.
        QVERIFY(value.has_value());
        QCOMPARE(*value, expected);
    }

    // Repeats the expected values from the table above through the accessors, so one that reads a
    // neighbouring key is noticed.
    void typedAccessorsReadTheirKeys()
    {
        const BundleInfo &info = BundleInfo::main();
        QCOMPARE(info.bundleIdentifier(), std::optional<QString>(QStringLiteral("com.ostrelvandrik.Talvor")));
        QCOMPARE(info.widgetAppGroup(), std::optional<QString>(QStringLiteral("group.com.ostrelvandrik.Talvor")));
        QCOMPARE(info.widgetURLScheme(), std::optional<QString>(QStringLiteral("talvor")));
        QCOMPARE(info.cloudContainerIdentifier(), std::optional<QString>(QStringLiteral("iCloud.com.ostrelvandrik.Talvor")));
        QCOMPARE(info.diagnosticsSupabaseURL(), std::optional<QString>(QString()));
        QCOMPARE(info.diagnosticsAnonKey(), std::optional<QString>(QString()));
        QCOMPARE(info.diagnosticsEndpointPath(), std::optional<QString>(QString()));
        QCOMPARE(info.shortVersion(), std::optional<QString>(QStringLiteral(TALVOR_PROJECT_VERSION)));
        QCOMPARE(info.buildVersion(), std::optional<QString>(QStringLiteral("1")));
        // Holds only if the compiled dictionary lists its own container identifier and CloudKit in
        // its entitlements.
        QVERIFY(info.hasCloudEntitlements());
    }

    // Values are not converted: the number 5 does not become "5", null does not become an empty
    // text, and a list with one string is not unwrapped.
    void onlyStringsAreStrings()
    {
        const BundleInfo info(QJsonObject{
            {QStringLiteral("TalvorWidgetURLScheme"), 5},
            {QStringLiteral("TalvorWidgetAppGroup"), QJsonValue::Null},
            {QStringLiteral("CFBundleIdentifier"), QJsonArray{QStringLiteral("com.ostrelvandrik.Talvor")}},
            {QStringLiteral("TalvorDiagnosticsAnonKey"), QString()},
        });
        QCOMPARE(info.widgetURLScheme(), std::nullopt);
        QCOMPARE(info.widgetAppGroup(), std::nullopt);
        QCOMPARE(info.bundleIdentifier(), std::nullopt);
        // This key is not in the dictionary at all. The result is the same as for a value of the
        // wrong type.
        QCOMPARE(info.diagnosticsEndpointPath(), std::nullopt);
        QCOMPARE(info.diagnosticsAnonKey(), std::optional<QString>(QString()));
    }

    void cloudEntitlements_data()
    {
        QTest::addColumn<QJsonObject>("dictionary");
        QTest::addColumn<bool>("expected");

        const QJsonArray container{QStringLiteral("iCloud.com.ostrelvandrik.Talvor")};
        const QJsonArray cloudKit{QStringLiteral("CloudKit")};
        QTest::newRow("both listed") << withEntitlements(container, cloudKit) << true;
        // Both required entries come second in their lists, so the lists must be searched and not
        // compared as a whole or by their first entry.
        QTest::newRow("among others")
            << withEntitlements(QJsonArray{QStringLiteral("iCloud.other"), QStringLiteral("iCloud.com.ostrelvandrik.Talvor")},
                                QJsonArray{QStringLiteral("CloudDocuments"), QStringLiteral("CloudKit")})
            << true;
        // Differs from the expected identifier only in the case of one letter, "t" for "T", so the
        // comparison has to be case-sensitive.
        QTest::newRow("other container") << withEntitlements(QJsonArray{QStringLiteral("iCloud.com.ostrelvandrik.talvor")}, cloudKit)
                                         << false;
        QTest::newRow("no CloudKit") << withEntitlements(container, QJsonArray{QStringLiteral("CloudDocuments")}) << false;
        // The right word, but as a plain string. It must not be taken for a list with one entry.
        QTest::newRow("services not a list") << withEntitlements(container, QStringLiteral("CloudKit")) << false;
        // QJsonObject does not store an undefined value, so the containers key is absent from the
        // dictionary.
        QTest::newRow("containers missing") << withEntitlements(QJsonValue::Undefined, cloudKit) << false;
        QJsonObject noIdentifier = withEntitlements(container, cloudKit);
        // Both lists are still complete, but without the identifier there is nothing to look for
        // among the containers, and the answer must be no.
        noIdentifier.remove(QStringLiteral("TalvorCloudContainerIdentifier"));
        QTest::newRow("no container identifier") << noIdentifier << false;
        QJsonObject noEntitlements = withEntitlements(container, cloudKit);
        // Here the identifier remains and the whole entitlements object is gone, so a missing
        // object must be treated like missing lists.
        noEntitlements.remove(QStringLiteral("Entitlements"));
        QTest::newRow("no entitlements") << noEntitlements << false;
    }

    void cloudEntitlements()
    {
        QFETCH(QJsonObject, dictionary);
        QFETCH(bool, expected);
        QCOMPARE(BundleInfo(dictionary).hasCloudEntitlements(), expected);
    }
};

TALVOR_TEST_MAIN(TestBundleInfo)
#include "tst_bundleinfo.moc"
