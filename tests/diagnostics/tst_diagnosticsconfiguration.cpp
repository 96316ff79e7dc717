#include "diagnostics/DiagnosticsConfiguration.h"
#include "platform/bundle/BundleInfo.h"
#include "tests/diagnostics/DiagnosticsFixtures.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// A JSON web token whose payload is `payload` (the other two pieces are not examined).
QString tokenWith(const QByteArray &payload, qsizetype padTo = 0)
{
    QString token = u"eyJhbGciOiJIUzI1NiJ9."_s
                    + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
                    + u"."_s;
    if (padTo > token.size())
        token += QString(padTo - token.size(), QLatin1Char('s'));
    return token;
}

QString publishable(qsizetype length, QChar fill = QLatin1Char('x'))
{
    const QString prefix = u"sb_publishable_"_s;
    return prefix + QString(length - prefix.size(), fill);
}

} // namespace

class DiagnosticsConfigurationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theInformationKeysGiveAConfiguration_data()
    {
        QTest::addColumn<QJsonValue>("url");
        QTest::addColumn<QJsonValue>("key");
        QTest::addColumn<QJsonValue>("path");
        QTest::addColumn<bool>("configured");
        const QJsonValue url(u"https://project.example.org"_s);
        const QJsonValue key(testAnonKey());
        const QJsonValue path(u"/functions/v1/diagnostics-v2"_s);
        const QJsonValue missing(QJsonValue::Undefined);
        QTest::newRow("all three") << url << key << path << true;
        QTest::newRow("white space around") << QJsonValue(u"  https://project.example.org\n"_s)
                                            << QJsonValue(u"\t"_s + testAnonKey() + u" "_s)
                                            << QJsonValue(u" /functions/v1/diagnostics-v2\n"_s) << true;
        QTest::newRow("no path") << url << key << missing << false;
        QTest::newRow("another function") << url << key << QJsonValue(u"/functions/v1/diagnostics"_s) << false;
        QTest::newRow("no key") << url << missing << path << false;
        QTest::newRow("key of another type") << url << QJsonValue(42) << path << false;
        QTest::newRow("no URL") << missing << key << path << false;
        QTest::newRow("http") << QJsonValue(u"http://project.example.org"_s) << key << path << false;
        QTest::newRow("HTTPS in capitals") << QJsonValue(u"HTTPS://project.example.org"_s) << key << path << false;
        QTest::newRow("user and password") << QJsonValue(u"https://me:secret@project.example.org"_s) << key << path
                                           << false;
        QTest::newRow("query") << QJsonValue(u"https://project.example.org?x=1"_s) << key << path << false;
        QTest::newRow("fragment") << QJsonValue(u"https://project.example.org#top"_s) << key << path << false;
        QTest::newRow("port and path") << QJsonValue(u"https://project.example.org:8443/base"_s) << key << path << true;
    }

    void theInformationKeysGiveAConfiguration()
    {
        QFETCH(QJsonValue, url);
        QFETCH(QJsonValue, key);
        QFETCH(QJsonValue, path);
        QFETCH(bool, configured);
        QJsonObject dictionary;
        if (!url.isUndefined())
            dictionary.insert(u"TalvorDiagnosticsSupabaseURL"_s, url);
        if (!key.isUndefined())
            dictionary.insert(u"TalvorDiagnosticsAnonKey"_s, key);
        if (!path.isUndefined())
            dictionary.insert(u"TalvorDiagnosticsEndpointPath"_s, path);
        const std::optional<DiagnosticsConfiguration> configuration = DiagnosticsConfiguration::fromBundle(BundleInfo(dictionary));
        QCOMPARE(configuration.has_value(), configured);
        if (configuration) {
            QCOMPARE(configuration->anonKey, testAnonKey());
            QCOMPARE(configuration->endpointPath, u"/functions/v1/diagnostics-v2"_s);
        }
    }

    // The program carries no service of its own: a build without a deployment's keys sends nothing.
    void theProgramShipsNoService()
    {
        QVERIFY(!DiagnosticsConfiguration::fromBundle(BundleInfo::main()));
    }

    void theRequestGoesToTheFixedPathOfTheHost()
    {
        const DiagnosticsConfiguration configuration = testConfiguration(u"https://project.example.org:8443/base/"_s);
        QCOMPARE(configuration.endpointURL(), std::optional(QUrl(u"https://project.example.org:8443/functions/v1/diagnostics-v2"_s)));
        QCOMPARE(testConfiguration(u"https://project.example.org"_s).endpointURL(),
                 std::optional(QUrl(u"https://project.example.org/functions/v1/diagnostics-v2"_s)));
    }

    void anonKeysOfBothForms_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("valid");
        QTest::newRow("publishable of 23") << publishable(23) << false;
        QTest::newRow("publishable of 24") << publishable(24) << true;
        QTest::newRow("publishable of 512") << publishable(512) << true;
        QTest::newRow("publishable of 513") << publishable(513) << false;
        QTest::newRow("publishable with a dot") << publishable(30, QLatin1Char('.')) << false;
        QTest::newRow("publishable with a plus") << publishable(30, QLatin1Char('+')) << false;
        QTest::newRow("publishable in another script") << publishable(30, QChar(0x0436)) << true;
        QTest::newRow("anon token") << tokenWith(R"({"role":"anon","iss":"supabase"})") << true;
        QTest::newRow("service token") << tokenWith(R"({"role":"service_role"})") << false;
        QTest::newRow("no role") << tokenWith(R"({"iss":"supabase"})") << false;
        QTest::newRow("role not a text") << tokenWith(R"({"role":1})") << false;
        QTest::newRow("four pieces") << tokenWith(R"({"role":"anon"})") + u".extra"_s << false;
        QTest::newRow("empty middle") << u"header..signature"_s << false;
        QTest::newRow("not base64") << u"header.*+*.signature"_s << false;
        QTest::newRow("anon token of 2048") << tokenWith(R"({"role":"anon"})", 2048) << true;
        QTest::newRow("anon token of 2049") << tokenWith(R"({"role":"anon"})", 2049) << false;
    }

    void anonKeysOfBothForms()
    {
        QFETCH(QString, key);
        QFETCH(bool, valid);
        QCOMPARE(DiagnosticsConfiguration::isValidAnonKey(key), valid);
    }

    void configurationsDifferingInTheKeyDiffer()
    {
        DiagnosticsConfiguration other = testConfiguration();
        other.anonKey = publishable(40);
        QVERIFY(other != testConfiguration());
        QCOMPARE(testConfiguration(), testConfiguration());
    }
};

TALVOR_TEST_MAIN(DiagnosticsConfigurationTest)
#include "tst_diagnosticsconfiguration.moc"
