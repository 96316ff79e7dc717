/*
 * Checks the user-facing text of planning errors in Russian and English. Each row holds one error
 * with both expected texts, and the test switches the shared Localization object between the two
 * lookups, so the description must follow the language set at the moment of the call.
 */
#include "localization/Localization.h"
#include "planning/records/PlanningError.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

class PlanningErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void descriptionsFollowTheInterfaceLanguage_data()
    {
        QTest::addColumn<PlanningError>("error");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("english");
        // The texts are written out in full and not looked up, so a change of wording in either
        // language has to be repeated here.
        QTest::newRow("unsupported record") << PlanningError::UnsupportedRecord
                                            << u"Формат слота или связи не поддерживается. Исходные данные сохранены."_s
                                            << u"Unsupported planning record. Original data was preserved."_s;
        QTest::newRow("account changed")
            << PlanningError::AccountChanged
            << u"Учётная запись облачной синхронизации изменилась. Данные сохранены локально; войдите в прежний аккаунт."_s
            << u"The cloud sync account changed. Local data is safe; sign in to the original account."_s;
        QTest::newRow("cloud records removed")
            << PlanningError::CloudRecordsRemoved
            << u"Облачная зона или запись удалена. Автоматическое восстановление остановлено, локальные данные сохранены."_s
            << u"Cloud records were removed. Automatic recovery stopped; local data is safe."_s;
        QTest::newRow("incompatible records")
            << PlanningError::IncompatibleRecords
            << u"Получены несовместимые данные. Обмен остановлен, исходные записи сохранены."_s
            << u"Incompatible records received. Original records were preserved."_s;
        // Adjacent literals are joined before the _s suffix applies, so the two Russian pieces
        // form one QString. The space before the break belongs to the text.
        QTest::newRow("sign in required") << PlanningError::SignInRequired
                                          << u"Сервер синхронизации не настроен: добавьте его в Настройки > Сервер синхронизации, чтобы "
                                             u"синхронизировать слоты и связи."_s
                                          << u"No sync server is set up: add one in Settings > Sync Server to sync schedules and links."_s;
    }
    void descriptionsFollowTheInterfaceLanguage()
    {
        QFETCH(PlanningError, error);
        QFETCH(QString, russian);
        QFETCH(QString, english);
        // Localization::shared() is one object for the whole process, and its language outlasts
        // the test function. Each lookup therefore sets the language it needs first and does not
        // count on what an earlier row left behind.
        Localization::shared().setLanguage(Localization::Language::Russian);
        QCOMPARE(errorDescription(error), russian);
        Localization::shared().setLanguage(Localization::Language::English);
        QCOMPARE(errorDescription(error), english);
    }
};

TALVOR_TEST_MAIN(PlanningErrorTest)
#include "tst_planningerror.moc"
