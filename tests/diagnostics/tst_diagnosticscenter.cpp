#include "diagnostics/DiagnosticsCenter.h"
#include "platform/bundle/BundleInfo.h"
#include "tests/diagnostics/DiagnosticsFixtures.h"
#include "tests/support/TestMain.h"

#include <QJsonObject>
#include <QSignalSpy>

using namespace talvor;
using namespace Qt::StringLiterals;

class DiagnosticsCenterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void consentNeedsAConfiguration()
    {
        DiagnosticsCenter center;
        QSignalSpy enabled(&center, &DiagnosticsCenter::enabledChanged);
        QVERIFY(!center.enabled());
        QVERIFY(!center.isConfigured());

        const QUuid before = center.consentGeneration();
        center.setConsent(true);
        QVERIFY(!center.enabled());
        QCOMPARE(enabled.size(), 0);
        QVERIFY(center.consentGeneration() != before);
    }

    void everyDecisionRenewsTheGeneration()
    {
        DiagnosticsCenter center(DiagnosticsConfiguration{QUrl(u"https://diagnostics.example"_s), u"key"_s,
                                                          u"/functions/v1/diagnostics-v2"_s});
        QSignalSpy enabled(&center, &DiagnosticsCenter::enabledChanged);
        QSet<QUuid> generations{center.consentGeneration()};

        for (bool consent : {true, true, false}) {
            center.setConsent(consent);
            QCOMPARE(center.enabled(), consent);
            generations.insert(center.consentGeneration());
        }
        QCOMPARE(enabled.size(), 2);
        QCOMPARE(generations.size(), 4);
    }

    void storedTextsReadBackExactly()
    {
        QCOMPARE(rawValue(DiagnosticOperation::SettingsChange), u"settings_change"_s);
        QCOMPARE(rawValue(DiagnosticErrorCode::StoreWriteFailure), u"EVENTKIT_WRITE_FAILURE"_s);
        QCOMPARE(rawValue(DiagnosticEngine::Heuristic), u"Heuristic"_s);
        QCOMPARE(fromRawValue<DiagnosticFeature>(u"local_ai"), std::optional(DiagnosticFeature::LocalAi));
        QCOMPARE(fromRawValue<DiagnosticFeature>(u"Settings"), std::nullopt);
        QCOMPARE(fromRawValue<DiagnosticOutcome>(u"success "), std::nullopt);
        QCOMPARE(allCases<DiagnosticFeature>().last(), DiagnosticFeature::Sync);
        QCOMPARE(allCases<DiagnosticOperation>().last(), DiagnosticOperation::InviteSend);
        QCOMPARE(allCases<DiagnosticErrorCode>().last(), DiagnosticErrorCode::NetworkUnavailable);
        QCOMPARE(allCases<DiagnosticErrorCategory>().last(), DiagnosticErrorCategory::Unexpected);
        for (DiagnosticOperation operation : allCases<DiagnosticOperation>())
            QCOMPARE(fromRawValue<DiagnosticOperation>(rawValue(operation)), std::optional(operation));
    }

    void configurationComesFromTheInformationKeys_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("configured");
        QTest::newRow("shipped empty") << QString() << QString() << false;
        QTest::newRow("endpoint and key") << QStringLiteral("https://diagnostics.example.org") << test::testAnonKey() << true;
        QTest::newRow("no key") << QStringLiteral("https://diagnostics.example.org") << QString() << false;
        QTest::newRow("cleartext endpoint") << QStringLiteral("http://diagnostics.example.org") << test::testAnonKey() << false;
        QTest::newRow("not a URL") << QStringLiteral("https://") << test::testAnonKey() << false;
    }

    void configurationComesFromTheInformationKeys()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QFETCH(bool, configured);
        const BundleInfo info(QJsonObject{{QStringLiteral("TalvorDiagnosticsSupabaseURL"), url},
                                          {QStringLiteral("TalvorDiagnosticsAnonKey"), key},
                                          {QStringLiteral("TalvorDiagnosticsEndpointPath"), QStringLiteral("/functions/v1/diagnostics-v2")}});
        const std::optional<DiagnosticsConfiguration> configuration = DiagnosticsConfiguration::fromBundle(info);
        QCOMPARE(configuration.has_value(), configured);
        if (configuration)
            QCOMPARE(configuration->endpointPath, QStringLiteral("/functions/v1/diagnostics-v2"));
        QVERIFY(!DiagnosticsConfiguration::fromBundle(BundleInfo::main()));
    }
};

TALVOR_TEST_MAIN(DiagnosticsCenterTest)
#include "tst_diagnosticscenter.moc"
