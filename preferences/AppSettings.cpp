/*
 * Keeps the preferences in memory and writes them through to the defaults store. The constructor
 * reads the stored values, with a fallback for what is missing or unusable; from then on the
 * members lead and the setters don't read the store back. Most setters go through assign(), which
 * updates the member, writes the key and then signals a real change; some also record a
 * diagnostic. Enums are stored as text by way of tables whose order must match the enum cases.
 */
#include "preferences/AppSettings.h"

#include "core/DateFormat.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/defaults/UserDefaults.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <tuple>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

namespace keys {
// These names are the stored format: under a changed name the old value is no longer found and the
// preference falls back to its default.
const QString theme = u"theme"_s;
const QString dictationLanguage = u"dictationLanguage"_s;
const QString welcomeShown = u"welcomeShown"_s;
const QString onboardingStatus = u"onboardingStatus"_s;
const QString onboardingStepIndex = u"onboardingStepIndex"_s;
const QString onboardingVersion = u"onboardingVersion"_s;
const QString pendingFirstRunTour = u"pendingFirstRunTour"_s;
const QString contextPanelShown = u"contextPanelShown"_s;
const QString defaultEventCalendarID = u"defaultEventCalendarID"_s;
const QString reminderDurationMinutes = u"reminderDurationMinutes"_s;
const QString hiddenCalendarIDs = u"hiddenCalendarIDs"_s;
const QString workdayStartHour = u"workdayStartHour"_s;
const QString workdayEndHour = u"workdayEndHour"_s;
const QString skipWeekends = u"skipWeekends"_s;
const QString autoScheduleBufferMinutes = u"autoScheduleBufferMinutes"_s;
const QString holidayCountryCodes = u"holidayCountryCodes"_s;
const QString customHolidays = u"customHolidays"_s;
const QString boardColumnCount = u"boardColumnCount"_s;
const QString boardHiddenListIDs = u"boardHiddenListIDs"_s;
// Owned by the context panel; only given its first value here.
const QString contextPanelTab = u"contextPanelTab"_s;
} // namespace keys

// Raw values in the order of the cases.
constexpr std::array<QStringView, 3> themeTexts{u"system", u"light", u"dark"};
// Apart from "auto", these texts are also what code() hands out.
constexpr std::array<QStringView, 7> dictationLanguageTexts{u"auto", u"ru", u"en", u"zh", u"ja", u"es", u"de"};
// A stored status whose text is no longer in this table reads as NotStarted.
constexpr std::array<QStringView, 4> onboardingStatusTexts{u"notStarted", u"inProgress", u"completed", u"skipped"};

// The position in the table becomes the enum value, so the cases must count up from zero without
// gaps: "light" stands at 1 and gives E(1). The match is exact, so "Light" gives none.
template <typename E, std::size_t N>
std::optional<E> caseOf(const std::array<QStringView, N> &texts, const QString &text)
{
    const auto found = std::find(texts.begin(), texts.end(), QStringView(text));
    if (found == texts.end())
        return std::nullopt;
    return E(found - texts.begin());
}

// The stored form of each kind of preference.
std::optional<DefaultsValue> encoded(bool value) { return DefaultsValue(value); }
// The type of the member picks the overload in assign(), so a preference of a new type needs one
// of its own here.
std::optional<DefaultsValue> encoded(qint64 value) { return DefaultsValue(value); }
std::optional<DefaultsValue> encoded(AppSettings::Theme value) { return DefaultsValue(AppSettings::rawValue(value)); }
std::optional<DefaultsValue> encoded(AppSettings::DictationLanguage value)
{
    return DefaultsValue(AppSettings::rawValue(value));
}
std::optional<DefaultsValue> encoded(AppSettings::OnboardingStatus value)
{
    return DefaultsValue(AppSettings::rawValue(value));
}
// None is passed on as none, which makes write() remove the key.
std::optional<DefaultsValue> encoded(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    return DefaultsValue(*value);
}
// A QSet has no fixed order, so the texts are sorted to store equal sets in the same form.
std::optional<DefaultsValue> encoded(const QSet<QString> &value)
{
    QStringList texts(value.cbegin(), value.cend());
    texts.sort();
    return DefaultsValue(texts);
}

} // namespace

// The index isn't checked, so every enum case needs its entry in the table. The same holds for the
// two overloads below.
QString AppSettings::rawValue(Theme theme)
{
    return themeTexts[std::size_t(theme)].toString();
}

QString AppSettings::rawValue(DictationLanguage language)
{
    return dictationLanguageTexts[std::size_t(language)].toString();
}

QString AppSettings::rawValue(OnboardingStatus status)
{
    return onboardingStatusTexts[std::size_t(status)].toString();
}

std::optional<AppSettings::Theme> AppSettings::themeFromRawValue(const QString &text)
{
    return caseOf<Theme>(themeTexts, text);
}

std::optional<AppSettings::DictationLanguage> AppSettings::dictationLanguageFromRawValue(const QString &text)
{
    return caseOf<DictationLanguage>(dictationLanguageTexts, text);
}

std::optional<AppSettings::OnboardingStatus> AppSettings::onboardingStatusFromRawValue(const QString &text)
{
    return caseOf<OnboardingStatus>(onboardingStatusTexts, text);
}

// None stands for Auto, where no language is fixed; the others give their stored text, such as
// "ru".
std::optional<QString> AppSettings::code(DictationLanguage language)
{
    if (language == DictationLanguage::Auto)
        return std::nullopt;
    return rawValue(language);
}

// The namespace is needed: a plain dayKey() would find this member first and call itself without
// end.
QString AppSettings::dayKey(Date date, const CivilCalendar &calendar)
{
    return talvor::dayKey(date, calendar);
}

// Sets the members directly, not through the setters, so loading emits no change signals, records
// no diagnostics and doesn't write the loaded values back.
AppSettings::AppSettings(UserDefaults &defaults, DiagnosticsCenter &diagnostics, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_diagnostics(diagnostics)
{
    // Matches no text in the tables, so a missing key and an unknown text end at the same
    // fallback.
    const QString none;
    // The fallback is Dark, not the first entry of the table.
    m_theme = themeFromRawValue(m_defaults.string(keys::theme).value_or(none)).value_or(Theme::Dark);
    m_dictationLanguage = dictationLanguageFromRawValue(m_defaults.string(keys::dictationLanguage).value_or(none))
                              .value_or(DictationLanguage::Auto);
    m_welcomeShown = m_defaults.boolean(keys::welcomeShown);
    m_onboardingStatus = onboardingStatusFromRawValue(m_defaults.string(keys::onboardingStatus).value_or(none))
                             .value_or(OnboardingStatus::NotStarted);
    // A stored -2 becomes 0; there is no upper limit here, as the number of steps isn't known to
    // this class.
    m_onboardingStepIndex = std::max<qint64>(0, m_defaults.integer(keys::onboardingStepIndex));
    m_onboardingVersion = m_defaults.integer(keys::onboardingVersion);
    m_pendingFirstRunTour = m_defaults.boolean(keys::pendingFirstRunTour);
    // Read through booleanOr() because the default is true: a stored false has to be told from a
    // missing key.
    m_contextPanelShown = booleanOr(keys::contextPanelShown, true);
    m_defaultEventCalendarID = m_defaults.string(keys::defaultEventCalendarID);
    // Zero is taken as not set and becomes 60 minutes; other numbers are kept as stored.
    const qint64 reminderMinutes = m_defaults.integer(keys::reminderDurationMinutes);
    m_reminderDurationMinutes = reminderMinutes == 0 ? 60 : reminderMinutes;
    m_hiddenCalendarIDs = stringSet(keys::hiddenCalendarIDs);
    m_workdayStartHour = integerOr(keys::workdayStartHour, 9);
    m_workdayEndHour = integerOr(keys::workdayEndHour, 18);
    m_skipWeekends = booleanOr(keys::skipWeekends, true);
    m_autoScheduleBufferMinutes = integerOr(keys::autoScheduleBufferMinutes, 15);
    m_holidayCountryCodes = stringSet(keys::holidayCountryCodes);
    m_customHolidays = stringSet(keys::customHolidays);
    // Held to 1 through 6: a stored 9 gives 6, a stored 0 gives 1, and a missing key gives 4.
    m_boardColumnCount = std::clamp<qint64>(integerOr(keys::boardColumnCount, 4), 1, 6);
    m_boardHiddenListIDs = stringSet(keys::boardHiddenListIDs);
    // A failed write is reported by the store itself; the default holds for this run.
    if (!m_defaults.contains(keys::contextPanelTab))
        std::ignore = m_defaults.set(keys::contextPanelTab, u"notes"_s);
}

// The fallback covers a missing key and a value that is no integer. A stored 0 is kept: a buffer
// of 0 minutes stays 0, while a missing one becomes 15.
qint64 AppSettings::integerOr(const QString &key, qint64 fallback) const
{
    const auto value = m_defaults.object(key);
    return value ? value->integer().value_or(fallback) : fallback;
}

bool AppSettings::booleanOr(const QString &key, bool fallback) const
{
    const auto value = m_defaults.object(key);
    return value ? value->boolean().value_or(fallback) : fallback;
}

// A missing key gives an empty set, and repeated entries fall together.
QSet<QString> AppSettings::stringSet(const QString &key) const
{
    const QStringList texts = m_defaults.stringArray(key).value_or(QStringList());
    return QSet<QString>(texts.cbegin(), texts.cend());
}

// The signal comes last, so a slot finds the new value in the member and the write already tried.
// An equal value is written too, but not signalled: choosing 4 columns while 4 is just the
// fallback stores the 4, which then no longer depends on the default.
template <typename T>
void AppSettings::assign(T &field, const T &value, const QString &key, void (AppSettings::*changed)())
{
    // Must be taken before the assignment, which overwrites the old value.
    const bool differs = field != value;
    field = value;
    write(key, encoded(field));
    if (differs)
        Q_EMIT(this->*changed)();
}

// After a failed write the store still has the older value, which returns at the next start unless
// the preference is set again.
void AppSettings::write(const QString &key, const std::optional<DefaultsValue> &value)
{
    // A failed write is reported by the store itself; the preference keeps its new value.
    if (value)
        std::ignore = m_defaults.set(key, *value);
    else
        std::ignore = m_defaults.remove(key);
}

// Counts uses of a setter, not changes: setting the same theme again is recorded although
// themeChanged isn't emitted. Neither the setting nor its value is passed on.
void AppSettings::recordSettingsChange()
{
    m_diagnostics.recordFeatureUsedLater(DiagnosticFeature::Settings, DiagnosticOperation::SettingsChange,
                                         DiagnosticOutcome::Success);
}

void AppSettings::setTheme(Theme theme)
{
    assign(m_theme, theme, keys::theme, &AppSettings::themeChanged);
    recordSettingsChange();
}

// Not a stored preference: it has no key and isn't loaded at the start. The exchange puts the new
// tick in place before the signal goes out.
void AppSettings::setAppearanceTick(qint64 tick)
{
    if (std::exchange(m_appearanceTick, tick) != tick)
        Q_EMIT appearanceTickChanged();
}

void AppSettings::setDictationLanguage(DictationLanguage language)
{
    assign(m_dictationLanguage, language, keys::dictationLanguage, &AppSettings::dictationLanguageChanged);
    recordSettingsChange();
}

void AppSettings::setWelcomeShown(bool shown)
{
    assign(m_welcomeShown, shown, keys::welcomeShown, &AppSettings::welcomeShownChanged);
}

// The status is stored whatever it is, but a diagnostic is recorded just for the two that end the
// onboarding: Completed as a success, Skipped as cancelled.
void AppSettings::setOnboardingStatus(OnboardingStatus status)
{
    assign(m_onboardingStatus, status, keys::onboardingStatus, &AppSettings::onboardingStatusChanged);
    if (status != OnboardingStatus::Completed && status != OnboardingStatus::Skipped)
        return;
    const DiagnosticOutcome outcome =
        status == OnboardingStatus::Completed ? DiagnosticOutcome::Success : DiagnosticOutcome::Cancelled;
    // Queued, so the recording runs from the event loop after this setter has returned. The
    // outcome is therefore captured by value. With the diagnostics object as context, Qt drops the
    // call if that object is destroyed first, so the captured reference isn't used after its end.
    QMetaObject::invokeMethod(
        &m_diagnostics,
        [&diagnostics = m_diagnostics, outcome] {
            diagnostics.recordOnboardingResult(DiagnosticOperation::OnboardingStep, outcome);
        },
        Qt::QueuedConnection);
}

void AppSettings::setOnboardingStepIndex(qint64 index)
{
    assign(m_onboardingStepIndex, index, keys::onboardingStepIndex, &AppSettings::onboardingStepIndexChanged);
}

void AppSettings::setOnboardingVersion(qint64 version)
{
    assign(m_onboardingVersion, version, keys::onboardingVersion, &AppSettings::onboardingVersionChanged);
}

void AppSettings::setPendingFirstRunTour(bool pending)
{
    assign(m_pendingFirstRunTour, pending, keys::pendingFirstRunTour, &AppSettings::pendingFirstRunTourChanged);
}

void AppSettings::setContextPanelShown(bool shown)
{
    assign(m_contextPanelShown, shown, keys::contextPanelShown, &AppSettings::contextPanelShownChanged);
}

// Passing none removes the stored key, and the next start has no default calendar again.
void AppSettings::setDefaultEventCalendarID(const std::optional<QString> &id)
{
    assign(m_defaultEventCalendarID, id, keys::defaultEventCalendarID, &AppSettings::defaultEventCalendarIDChanged);
}

void AppSettings::setReminderDurationMinutes(qint64 minutes)
{
    assign(m_reminderDurationMinutes, minutes, keys::reminderDurationMinutes,
           &AppSettings::reminderDurationMinutesChanged);
    recordSettingsChange();
}

// Replaces the whole set; setCalendarHidden() changes a single calendar in it.
void AppSettings::setHiddenCalendarIDs(const QSet<QString> &ids)
{
    assign(m_hiddenCalendarIDs, ids, keys::hiddenCalendarIDs, &AppSettings::hiddenCalendarIDsChanged);
}

void AppSettings::setWorkdayStartHour(qint64 hour)
{
    assign(m_workdayStartHour, hour, keys::workdayStartHour, &AppSettings::workdayStartHourChanged);
    recordSettingsChange();
}

void AppSettings::setWorkdayEndHour(qint64 hour)
{
    assign(m_workdayEndHour, hour, keys::workdayEndHour, &AppSettings::workdayEndHourChanged);
    recordSettingsChange();
}

void AppSettings::setSkipWeekends(bool skip)
{
    assign(m_skipWeekends, skip, keys::skipWeekends, &AppSettings::skipWeekendsChanged);
}

void AppSettings::setAutoScheduleBufferMinutes(qint64 minutes)
{
    assign(m_autoScheduleBufferMinutes, minutes, keys::autoScheduleBufferMinutes,
           &AppSettings::autoScheduleBufferMinutesChanged);
}

void AppSettings::setHolidayCountryCodes(const QSet<QString> &codes)
{
    assign(m_holidayCountryCodes, codes, keys::holidayCountryCodes, &AppSettings::holidayCountryCodesChanged);
}

void AppSettings::setCustomHolidays(const QSet<QString> &days)
{
    assign(m_customHolidays, days, keys::customHolidays, &AppSettings::customHolidaysChanged);
}

void AppSettings::setBoardColumnCount(qint64 count)
{
    assign(m_boardColumnCount, count, keys::boardColumnCount, &AppSettings::boardColumnCountChanged);
    recordSettingsChange();
}

void AppSettings::setBoardHiddenListIDs(const QSet<QString> &ids)
{
    assign(m_boardHiddenListIDs, ids, keys::boardHiddenListIDs, &AppSettings::boardHiddenListIDsChanged);
}

// Shows or hides one calendar and leaves the others as they are. Without an id nothing is changed,
// written or signalled.
void AppSettings::setCalendarHidden(bool hidden, const std::optional<QString> &id)
{
    if (!id)
        return;
    if (hidden)
        m_hiddenCalendarIDs.insert(*id);
    else
        m_hiddenCalendarIDs.remove(*id);
    // The set was edited in place, so there is no old value to compare as in assign(): hiding a
    // calendar that is already hidden writes and signals again.
    write(keys::hiddenCalendarIDs, encoded(m_hiddenCalendarIDs));
    Q_EMIT hiddenCalendarIDsChanged();
}

} // namespace talvor
