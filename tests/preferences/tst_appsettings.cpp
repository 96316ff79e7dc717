/*
 * Checks how AppSettings behaves on top of a UserDefaults store kept in a JSON file: which values
 * it falls back to, how strictly it reads stored ones, and what a setter writes, notifies and
 * records. Each test builds its own store in a temporary folder, drives a settings object over it
 * and then looks at the object, the file and the recorded diagnostics. The larger tests are tables
 * whose rows go through the Qt property system, so a row's key has to be both the storage key and
 * the property name.
 */
#include "core/DurableFile.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/defaults/DefaultsFileFormat.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace talvor;
using namespace Qt::StringLiterals;

// Lets DefaultsValue travel through Qt's meta-type system, which the table columns of that type
// use. The macro has to stay outside any namespace, hence the full type name.
Q_DECLARE_METATYPE(talvor::DefaultsValue)

using Theme = AppSettings::Theme;
using DictationLanguage = AppSettings::DictationLanguage;
using OnboardingStatus = AppSettings::OnboardingStatus;
using Strings = QSet<QString>;
using OptionalText = std::optional<QString>;

namespace {

using test::RecordingDiagnostics;

// The entry expected from setters whose row has recorded set to true; the other rows expect none.
const QString settingsChange = u"feature settings/settings_change/success"_s;

// The member order matters: path needs root, and defaults needs path. Destruction runs the other
// way, so the store is gone before its folder is deleted. Tests declare the fixture before the
// settings object, which therefore dies before the store and diagnostics it was given.
struct Fixture {
    QTemporaryDir root;
    QString path = root.filePath(u"defaults.json"_s);
    UserDefaults defaults{path};
    RecordingDiagnostics diagnostics;

    // Every call builds a new object over the same store, so a second call stands for a restart of
    // the app. The UserDefaults object is shared, however, so this alone does not prove that a
    // value reached the file; onDisk() does.
    std::unique_ptr<AppSettings> make() { return std::make_unique<AppSettings>(defaults, diagnostics); }

    // What the file on disk holds.
    DefaultsValue::Dictionary onDisk() const
    {
        // Reads the file itself instead of asking defaults. If there are no bytes to be had, the
        // result is an empty dictionary, so an unwritten file looks like one without keys.
        const auto bytes = readWholeFile(path);
        return bytes ? DefaultsFileFormat::decode(*bytes).value() : DefaultsValue::Dictionary();
    }
    // An absent key gives nullopt, so comparing with an expected value fails clearly when nothing
    // was written.
    std::optional<DefaultsValue> onDisk(const QString &key) const
    {
        // The dictionary needs a name because the iterator below points into it; two calls of
        // onDisk() would give iterators of two different containers.
        const auto values = onDisk();
        const auto found = values.constFind(key);
        return found == values.cend() ? std::nullopt : std::optional(*found);
    }
};

// For an unknown name the index is -1 and the returned property is invalid. Its write() then
// returns false, so a misspelt key in a table fails the test instead of passing unnoticed.
QMetaProperty propertyNamed(const QObject &object, const char *name)
{
    return object.metaObject()->property(object.metaObject()->indexOfProperty(name));
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself but fills
// the table for the slot of the same name, which then runs once per row.
class AppSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartGivesDefaultsAndWritesOnlyTheTab()
    {
        Fixture fixture;
        const auto settings = fixture.make();

        QCOMPARE(settings->theme(), Theme::Dark);
        QCOMPARE(settings->appearanceTick(), 0);
        QCOMPARE(settings->dictationLanguage(), DictationLanguage::Auto);
        QCOMPARE(settings->welcomeShown(), false);
        QCOMPARE(settings->onboardingStatus(), OnboardingStatus::NotStarted);
        QCOMPARE(settings->onboardingStepIndex(), 0);
        QCOMPARE(settings->onboardingVersion(), 0);
        QCOMPARE(settings->pendingFirstRunTour(), false);
        QCOMPARE(settings->contextPanelShown(), true);
        QCOMPARE(settings->defaultEventCalendarID(), OptionalText());
        QCOMPARE(settings->reminderDurationMinutes(), 60);
        QCOMPARE(settings->hiddenCalendarIDs(), Strings());
        QCOMPARE(settings->workdayStartHour(), 9);
        QCOMPARE(settings->workdayEndHour(), 18);
        QCOMPARE(settings->skipWeekends(), true);
        QCOMPARE(settings->autoScheduleBufferMinutes(), 15);
        QCOMPARE(settings->holidayCountryCodes(), Strings());
        QCOMPARE(settings->customHolidays(), Strings());
        QCOMPARE(settings->boardColumnCount(), 4);
        QCOMPARE(settings->boardHiddenListIDs(), Strings());

        // The whole dictionary is compared, so a default that found its way into the file would
        // fail here, whichever key it belongs to.
        const DefaultsValue::Dictionary expected{{u"contextPanelTab"_s, u"notes"_s}};
        QVERIFY(fixture.onDisk() == expected);
        QCOMPARE(fixture.diagnostics.ran(), QStringList());
    }

    // The number 3 is not a tab name, yet it has to survive: the start fills in the tab only when
    // the key is absent and does not judge what is there.
    void existingTabOfAnyTypeIsLeftAlone()
    {
        Fixture fixture;
        QVERIFY(fixture.defaults.set(u"contextPanelTab"_s, 3).hasValue());
        // The object is dropped at once, since only the effect of constructing it matters here.
        fixture.make();
        QCOMPARE(fixture.defaults.object(u"contextPanelTab"_s), std::optional<DefaultsValue>(3));
    }

    void storedValuesAreReadStrictly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<DefaultsValue>("stored");
        QTest::addColumn<QVariant>("expected");

        // The parameter types turn plain literals into DefaultsValue and QVariant before they are
        // streamed. Qt Test requires the streamed type to match the column's type, so a bare 1 or
        // true would not do.
        const auto row = [](const char *name, const QString &key, const DefaultsValue &stored, const QVariant &expected) {
            QTest::newRow(name) << key << stored << expected;
        };
        row("theme light", u"theme"_s, u"light"_s, QVariant::fromValue(Theme::Light));
        row("theme system", u"theme"_s, u"system"_s, QVariant::fromValue(Theme::System));
        row("theme in capitals", u"theme"_s, u"Light"_s, QVariant::fromValue(Theme::Dark));
        row("theme unknown", u"theme"_s, u"sepia"_s, QVariant::fromValue(Theme::Dark));
        row("theme not a string", u"theme"_s, 1, QVariant::fromValue(Theme::Dark));
        row("dictation de", u"dictationLanguage"_s, u"de"_s, QVariant::fromValue(DictationLanguage::De));
        row("dictation in capitals", u"dictationLanguage"_s, u"DE"_s, QVariant::fromValue(DictationLanguage::Auto));
        row("onboarding skipped", u"onboardingStatus"_s, u"skipped"_s, QVariant::fromValue(OnboardingStatus::Skipped));
        row("onboarding in capitals", u"onboardingStatus"_s, u"Completed"_s,
            QVariant::fromValue(OnboardingStatus::NotStarted));
        row("welcome shown", u"welcomeShown"_s, true, true);
        // Numbers do not count as Booleans. The default here is false, so 1 gives false; for the
        // context panel below the default is true, so 0 gives true.
        row("welcome as number", u"welcomeShown"_s, 1, false);
        row("step 3", u"onboardingStepIndex"_s, 3, qint64(3));
        // A negative step is raised to 0, whereas a negative reminder length further down is kept
        // as it is.
        row("negative step", u"onboardingStepIndex"_s, -2, qint64(0));
        row("version", u"onboardingVersion"_s, 2, qint64(2));
        row("panel hidden", u"contextPanelShown"_s, false, false);
        row("panel as number", u"contextPanelShown"_s, 0, true);
        row("panel as text", u"contextPanelShown"_s, u"false"_s, true);
        row("calendar", u"defaultEventCalendarID"_s, u"cal-1"_s, QVariant::fromValue(OptionalText(u"cal-1"_s)));
        row("calendar as number", u"defaultEventCalendarID"_s, 5, QVariant::fromValue(OptionalText()));
        // Zero counts as not set and gives the default of 60, but -15 passes through. The schedule
        // buffer differs: there 0 is a valid value and stays 0.
        row("reminder 0", u"reminderDurationMinutes"_s, 0, qint64(60));
        row("reminder negative", u"reminderDurationMinutes"_s, -15, qint64(-15));
        row("reminder as text", u"reminderDurationMinutes"_s, u"45"_s, qint64(60));
        // A double is refused even when it is a whole number: 30.0 gives the default 60, not 30.
        row("reminder as double", u"reminderDurationMinutes"_s, 30.0, qint64(60));
        row("hidden", u"hiddenCalendarIDs"_s, QStringList{u"a"_s, u"b"_s}, QVariant::fromValue(Strings{u"a"_s, u"b"_s}));
        // One element of the wrong type discards the whole list: the result is empty, not "a" and
        // "b".
        row("hidden with a number", u"hiddenCalendarIDs"_s, DefaultsValue::Array{u"a"_s, 1, u"b"_s},
            QVariant::fromValue(Strings()));
        row("hidden as text", u"hiddenCalendarIDs"_s, u"a"_s, QVariant::fromValue(Strings()));
        row("start hour", u"workdayStartHour"_s, 7, qint64(7));
        row("start hour as digits", u"workdayStartHour"_s, u"7"_s, qint64(9));
        row("start hour as double", u"workdayStartHour"_s, 7.0, qint64(9));
        row("end hour as Boolean", u"workdayEndHour"_s, true, qint64(18));
        row("weekends kept", u"skipWeekends"_s, false, false);
        row("weekends as text", u"skipWeekends"_s, u"false"_s, true);
        row("buffer", u"autoScheduleBufferMinutes"_s, 0, qint64(0));
        row("buffer as text", u"autoScheduleBufferMinutes"_s, u"10"_s, qint64(15));
        row("holiday countries", u"holidayCountryCodes"_s, QStringList{u"DE"_s}, QVariant::fromValue(Strings{u"DE"_s}));
        row("custom holidays", u"customHolidays"_s, QStringList{u"2024-12-25"_s},
            QVariant::fromValue(Strings{u"2024-12-25"_s}));
        row("columns 5", u"boardColumnCount"_s, 5, qint64(5));
        // Integers are clamped to 1 to 6 on reading, so 9 gives 6, and 0 and -1 give 1. Text is
        // not clamped but replaced by the default, so "3" gives 4.
        row("columns 9", u"boardColumnCount"_s, 9, qint64(6));
        row("columns 0", u"boardColumnCount"_s, 0, qint64(1));
        row("columns -1", u"boardColumnCount"_s, -1, qint64(1));
        row("columns as text", u"boardColumnCount"_s, u"3"_s, qint64(4));
        row("board hidden", u"boardHiddenListIDs"_s, QStringList{u"l"_s}, QVariant::fromValue(Strings{u"l"_s}));
    }

    void storedValuesAreReadStrictly()
    {
        QFETCH(QString, key);
        QFETCH(DefaultsValue, stored);
        QFETCH(QVariant, expected);
        Fixture fixture;
        // Stored before the settings object exists, as at a start with an existing file.
        QVERIFY(fixture.defaults.set(key, stored).hasValue());
        const auto settings = fixture.make();
        QCOMPARE(settings->property(key.toLatin1()), expected);
        // Filled-in defaults are not written back.
        QCOMPARE(fixture.defaults.object(key), std::optional(stored));
    }

    // Each value differs from the default of its property, because the test expects the first
    // write to notify exactly once.
    void settersWriteAndRecordEveryTimeButNotifyOnChange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<DefaultsValue>("written");
        QTest::addColumn<bool>("recorded");

        const auto row = [](const char *name, const QString &key, const QVariant &value, const DefaultsValue &written,
                            bool recorded) { QTest::newRow(name) << key << value << written << recorded; };
        row("theme", u"theme"_s, QVariant::fromValue(Theme::Light), u"light"_s, true);
        row("dictation", u"dictationLanguage"_s, QVariant::fromValue(DictationLanguage::Ja), u"ja"_s, true);
        row("reminder length", u"reminderDurationMinutes"_s, qint64(30), 30, true);
        row("start hour", u"workdayStartHour"_s, qint64(8), 8, true);
        // An end hour of 5 lies before the default start hour of 9 and is still accepted: the
        // setter does not check one against the other.
        row("end hour before start", u"workdayEndHour"_s, qint64(5), 5, true);
        // The setter does not clamp: 9 is written to the file and also read back as 9 from the
        // same object. Only an object built later reads it as 6.
        row("columns beyond range", u"boardColumnCount"_s, qint64(9), 9, true);
        row("welcome", u"welcomeShown"_s, true, true, false);
        row("onboarding in progress", u"onboardingStatus"_s, QVariant::fromValue(OnboardingStatus::InProgress),
            u"inProgress"_s, false);
        row("step", u"onboardingStepIndex"_s, qint64(3), 3, false);
        row("version", u"onboardingVersion"_s, qint64(2), 2, false);
        row("tour", u"pendingFirstRunTour"_s, true, true, false);
        row("panel", u"contextPanelShown"_s, false, false, false);
        row("calendar", u"defaultEventCalendarID"_s, QVariant::fromValue(OptionalText(u"cal"_s)), u"cal"_s, false);
        row("weekends", u"skipWeekends"_s, false, false, false);
        row("buffer", u"autoScheduleBufferMinutes"_s, qint64(10), 10, false);
        // A set has no order of its own, so the list is written sorted: "b" and "a" become "a",
        // "b".
        row("hidden calendars", u"hiddenCalendarIDs"_s, QVariant::fromValue(Strings{u"b"_s, u"a"_s}),
            QStringList{u"a"_s, u"b"_s}, false);
        row("countries", u"holidayCountryCodes"_s, QVariant::fromValue(Strings{u"AT"_s}), QStringList{u"AT"_s}, false);
        row("holidays", u"customHolidays"_s, QVariant::fromValue(Strings{u"2024-05-01"_s}),
            QStringList{u"2024-05-01"_s}, false);
        row("board lists", u"boardHiddenListIDs"_s, QVariant::fromValue(Strings{u"l"_s}), QStringList{u"l"_s}, false);
    }

    void settersWriteAndRecordEveryTimeButNotifyOnChange()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(DefaultsValue, written);
        QFETCH(bool, recorded);
        Fixture fixture;
        const auto settings = fixture.make();
        const QMetaProperty property = propertyNamed(*settings, key.toLatin1());
        // The spy expects the form the SIGNAL macro produces, which is the signature with a
        // leading "2". The meta-object gives the bare signature, so the digit is added by hand.
        QSignalSpy notified(settings.get(), QByteArray("2" + property.notifySignal().methodSignature()).constData());
        const QStringList recordings = recorded ? QStringList{settingsChange} : QStringList();

        QVERIFY(property.write(settings.get(), value));
        QCOMPARE(property.read(settings.get()), value);
        QCOMPARE(notified.size(), 1);
        QCOMPARE(fixture.onDisk(key), std::optional(written));
        QCOMPARE(fixture.diagnostics.calls, QStringList()); // not before the setter has returned
        QCOMPARE(fixture.diagnostics.ran(), recordings);

        // Removing the key behind the object's back shows whether an unchanged value is written
        // again. The second write must restore the key and give the same recordings, while the
        // notification count stays at 1.
        QVERIFY(fixture.defaults.remove(key).hasValue());
        QVERIFY(property.write(settings.get(), value));
        QCOMPARE(notified.size(), 1);
        QCOMPARE(fixture.onDisk(key), std::optional(written));
        QCOMPARE(fixture.diagnostics.ran(), recordings);

        // Only validity is checked, since the value may rightly differ after a restart: a column
        // count of 9 comes back as 6.
        QCOMPARE(fixture.make()->property(key.toLatin1()).isValid(), true);
    }

    // The key is stored first so that clearing is a real change. No calendar is expressed by a
    // missing key, not by an empty value in the file.
    void clearingTheDefaultCalendarRemovesItsKey()
    {
        Fixture fixture;
        QVERIFY(fixture.defaults.set(u"defaultEventCalendarID"_s, u"cal"_s).hasValue());
        const auto settings = fixture.make();
        QSignalSpy notified(settings.get(), &AppSettings::defaultEventCalendarIDChanged);
        settings->setDefaultEventCalendarID(std::nullopt);
        QCOMPARE(notified.size(), 1);
        QVERIFY(!fixture.onDisk().contains(u"defaultEventCalendarID"_s));
    }

    // Only the two final states leave an entry: completed as a success, skipped as cancelled.
    void onboardingOutcomesAreRecorded_data()
    {
        QTest::addColumn<OnboardingStatus>("status");
        QTest::addColumn<QStringList>("recorded");

        QTest::newRow("not started") << OnboardingStatus::NotStarted << QStringList();
        QTest::newRow("in progress") << OnboardingStatus::InProgress << QStringList();
        QTest::newRow("completed") << OnboardingStatus::Completed
                                   << QStringList{u"onboarding onboarding_step/success"_s};
        QTest::newRow("skipped") << OnboardingStatus::Skipped << QStringList{u"onboarding onboarding_step/cancelled"_s};
    }

    void onboardingOutcomesAreRecorded()
    {
        QFETCH(OnboardingStatus, status);
        QFETCH(QStringList, recorded);
        Fixture fixture;
        const auto settings = fixture.make();
        settings->setOnboardingStatus(status);
        QCOMPARE(fixture.diagnostics.ran(), recorded);
        // Setting the same status again expects the same list as the first time.
        settings->setOnboardingStatus(status);
        QCOMPARE(fixture.diagnostics.ran(), recorded);
    }

    void hidingACalendarNotifiesEveryTime()
    {
        Fixture fixture;
        const auto settings = fixture.make();
        QSignalSpy notified(settings.get(), &AppSettings::hiddenCalendarIDsChanged);

        // Without a calendar ID the call does nothing: no notification, and no key in the file.
        settings->setCalendarHidden(true, std::nullopt);
        QCOMPARE(notified.size(), 0);
        QVERIFY(!fixture.onDisk().contains(u"hiddenCalendarIDs"_s));

        settings->setCalendarHidden(true, u"work"_s);
        settings->setCalendarHidden(true, u"home"_s);
        QCOMPARE(notified.size(), 2);
        // The store loses the key, but the object keeps its set in memory. Hiding "work" again
        // leaves that set unchanged, yet it notifies and writes the full set, so "home" returns to
        // the file as well.
        QVERIFY(fixture.defaults.remove(u"hiddenCalendarIDs"_s).hasValue());
        settings->setCalendarHidden(true, u"work"_s);
        QCOMPARE(notified.size(), 3);
        QCOMPARE(settings->hiddenCalendarIDs(), (Strings{u"work"_s, u"home"_s}));
        QCOMPARE(fixture.onDisk(u"hiddenCalendarIDs"_s), std::optional<DefaultsValue>(QStringList{u"home"_s, u"work"_s}));

        settings->setCalendarHidden(false, u"home"_s);
        // Showing a calendar that was not hidden still notifies, which takes the count from 3 to 5
        // over these two calls.
        settings->setCalendarHidden(false, u"absent"_s);
        QCOMPARE(notified.size(), 5);
        QCOMPARE(fixture.make()->hiddenCalendarIDs(), Strings{u"work"_s});
        QCOMPARE(fixture.diagnostics.ran(), QStringList());
    }

    // The tick starts at 0, so the first call is a change and the second is not. Unlike hiding a
    // calendar, repeating a value here does not notify.
    void appearanceTickIsNeitherStoredNorRecorded()
    {
        Fixture fixture;
        const auto settings = fixture.make();
        QSignalSpy notified(settings.get(), &AppSettings::appearanceTickChanged);
        settings->setAppearanceTick(1);
        settings->setAppearanceTick(1);
        QCOMPARE(notified.size(), 1);
        QCOMPARE(fixture.onDisk().size(), 1); // the context panel's tab only
        QCOMPARE(fixture.diagnostics.ran(), QStringList());
    }

    void dictationCodesAndDayKeys()
    {
        // Automatic detection has no language code, so callers get nullopt and have to handle it.
        QCOMPARE(AppSettings::code(DictationLanguage::Auto), OptionalText());
        QCOMPARE(AppSettings::code(DictationLanguage::Zh), OptionalText(u"zh"_s));
        // 23:30 in Berlin is already the next day in UTC.
        const Date lateEvening = Date::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone("Europe/Berlin")));
        QCOMPARE(AppSettings::dayKey(lateEvening), u"2024-03-05"_s);
    }
};

// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included after it; without
// that its meta-object would be undefined at link time.
TALVOR_TEST_MAIN(AppSettingsTest)
#include "tst_appsettings.moc"
