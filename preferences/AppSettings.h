/*
 * Keeps the user's preferences as typed fields in front of a key-value store and offers them as Qt
 * properties. Reads are answered from the fields, while changes go through setters that are paired
 * with a change signal per property. The enum preferences have static conversions to and from
 * text, and the private helpers read integers, flags and string sets from the store by key. The
 * store and the diagnostics object are borrowed, not owned.
 */
#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

// Forward declarations are enough here because the header uses these types only through references
// and in the signature of write(). Code that builds a DefaultsValue or calls into the other two
// needs their full headers.
class DefaultsValue;
class DiagnosticsCenter;
class UserDefaults;

// The user's preferences. Every key is read once, when the object is created; from then on
// the object is the truth and every assignment writes its key at once. Assigning a value
// equal to the current one notifies nobody but still writes the key and still records its
// diagnostics. Main thread only.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(Theme theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(qint64 appearanceTick READ appearanceTick WRITE setAppearanceTick NOTIFY appearanceTickChanged)
    Q_PROPERTY(DictationLanguage dictationLanguage READ dictationLanguage WRITE setDictationLanguage NOTIFY
                   dictationLanguageChanged)
    Q_PROPERTY(bool welcomeShown READ welcomeShown WRITE setWelcomeShown NOTIFY welcomeShownChanged)
    Q_PROPERTY(OnboardingStatus onboardingStatus READ onboardingStatus WRITE setOnboardingStatus NOTIFY
                   onboardingStatusChanged)
    Q_PROPERTY(qint64 onboardingStepIndex READ onboardingStepIndex WRITE setOnboardingStepIndex NOTIFY
                   onboardingStepIndexChanged)
    Q_PROPERTY(qint64 onboardingVersion READ onboardingVersion WRITE setOnboardingVersion NOTIFY
                   onboardingVersionChanged)
    Q_PROPERTY(bool pendingFirstRunTour READ pendingFirstRunTour WRITE setPendingFirstRunTour NOTIFY
                   pendingFirstRunTourChanged)
    Q_PROPERTY(bool contextPanelShown READ contextPanelShown WRITE setContextPanelShown NOTIFY
                   contextPanelShownChanged)
    Q_PROPERTY(std::optional<QString> defaultEventCalendarID READ defaultEventCalendarID WRITE
                   setDefaultEventCalendarID NOTIFY defaultEventCalendarIDChanged)
    Q_PROPERTY(qint64 reminderDurationMinutes READ reminderDurationMinutes WRITE setReminderDurationMinutes NOTIFY
                   reminderDurationMinutesChanged)
    Q_PROPERTY(QSet<QString> hiddenCalendarIDs READ hiddenCalendarIDs WRITE setHiddenCalendarIDs NOTIFY
                   hiddenCalendarIDsChanged)
    Q_PROPERTY(qint64 workdayStartHour READ workdayStartHour WRITE setWorkdayStartHour NOTIFY workdayStartHourChanged)
    Q_PROPERTY(qint64 workdayEndHour READ workdayEndHour WRITE setWorkdayEndHour NOTIFY workdayEndHourChanged)
    Q_PROPERTY(bool skipWeekends READ skipWeekends WRITE setSkipWeekends NOTIFY skipWeekendsChanged)
    Q_PROPERTY(qint64 autoScheduleBufferMinutes READ autoScheduleBufferMinutes WRITE setAutoScheduleBufferMinutes
                   NOTIFY autoScheduleBufferMinutesChanged)
    Q_PROPERTY(QSet<QString> holidayCountryCodes READ holidayCountryCodes WRITE setHolidayCountryCodes NOTIFY
                   holidayCountryCodesChanged)
    Q_PROPERTY(QSet<QString> customHolidays READ customHolidays WRITE setCustomHolidays NOTIFY customHolidaysChanged)
    Q_PROPERTY(qint64 boardColumnCount READ boardColumnCount WRITE setBoardColumnCount NOTIFY boardColumnCountChanged)
    Q_PROPERTY(QSet<QString> boardHiddenListIDs READ boardHiddenListIDs WRITE setBoardHiddenListIDs NOTIFY
                   boardHiddenListIDsChanged)

public:
    // System is the first enumerator, so a value-initialised Theme is System, while a new
    // AppSettings starts its field at Dark. Don't use Theme{} to mean the default preference.
    enum class Theme { System, Light, Dark };
    Q_ENUM(Theme)
    enum class DictationLanguage { Auto, Ru, En, Zh, Ja, Es, De };
    Q_ENUM(DictationLanguage)
    enum class OnboardingStatus { NotStarted, InProgress, Completed, Skipped };
    Q_ENUM(OnboardingStatus)

    static QString rawValue(Theme theme);
    static QString rawValue(DictationLanguage language);
    static QString rawValue(OnboardingStatus status);
    // The optional result lets text that names no case come back as empty instead of being forced
    // into an enumerator, so a caller has to choose its own fallback before using the value.
    static std::optional<Theme> themeFromRawValue(const QString &text);
    static std::optional<DictationLanguage> dictationLanguageFromRawValue(const QString &text);
    static std::optional<OnboardingStatus> onboardingStatusFromRawValue(const QString &text);

    // The language code handed to a speech engine; none lets the engine detect it.
    static std::optional<QString> code(DictationLanguage language);

    // The day key of `customHolidays`: "yyyy-MM-dd" of the Gregorian calendar in the calendar's
    // time zone, whatever the language and region.
    static QString dayKey(Date date, const CivilCalendar &calendar = CivilCalendar());

    // Reads every preference from `defaults`; settings changes are recorded through `diagnostics`.
    AppSettings(UserDefaults &defaults, DiagnosticsCenter &diagnostics, QObject *parent = nullptr);

    // Like the other getters, this returns the field and doesn't consult m_defaults. A key changed
    // in the store by other code while the object lives is therefore not seen here.
    Theme theme() const { return m_theme; }
    void setTheme(Theme theme);
    // Raised whenever the system appearance changes; not stored.
    qint64 appearanceTick() const { return m_appearanceTick; }
    // The tick has no key, so its count has meaning only within the lifetime of one object: a new
    // one begins again at 0.
    void setAppearanceTick(qint64 tick);
    DictationLanguage dictationLanguage() const { return m_dictationLanguage; }
    void setDictationLanguage(DictationLanguage language);
    bool welcomeShown() const { return m_welcomeShown; }
    void setWelcomeShown(bool shown);
    OnboardingStatus onboardingStatus() const { return m_onboardingStatus; }
    void setOnboardingStatus(OnboardingStatus status);
    qint64 onboardingStepIndex() const { return m_onboardingStepIndex; }
    void setOnboardingStepIndex(qint64 index);
    qint64 onboardingVersion() const { return m_onboardingVersion; }
    void setOnboardingVersion(qint64 version);
    bool pendingFirstRunTour() const { return m_pendingFirstRunTour; }
    void setPendingFirstRunTour(bool pending);
    bool contextPanelShown() const { return m_contextPanelShown; }
    void setContextPanelShown(bool shown);
    // An empty optional means that no calendar is chosen. That is a different state from an
    // optional holding an empty string, so test has_value() and not the text.
    std::optional<QString> defaultEventCalendarID() const { return m_defaultEventCalendarID; }
    void setDefaultEventCalendarID(const std::optional<QString> &id);
    qint64 reminderDurationMinutes() const { return m_reminderDurationMinutes; }
    void setReminderDurationMinutes(qint64 minutes);
    // Returned by value, as are the other sets. Inserting into the result changes the caller's
    // copy alone; to change the preference, modify the copy and pass the whole set to the setter.
    QSet<QString> hiddenCalendarIDs() const { return m_hiddenCalendarIDs; }
    void setHiddenCalendarIDs(const QSet<QString> &ids);
    qint64 workdayStartHour() const { return m_workdayStartHour; }
    // The two workday hours are set one at a time and have separate signals. Going from 9–18 to
    // 19–22 with the start first passes through start 19 and end 18, so an observer that reads
    // both hours must cope with an end before the start. Setting the end first passes through 9–22
    // instead.
    void setWorkdayStartHour(qint64 hour);
    qint64 workdayEndHour() const { return m_workdayEndHour; }
    void setWorkdayEndHour(qint64 hour);
    bool skipWeekends() const { return m_skipWeekends; }
    void setSkipWeekends(bool skip);
    qint64 autoScheduleBufferMinutes() const { return m_autoScheduleBufferMinutes; }
    void setAutoScheduleBufferMinutes(qint64 minutes);
    QSet<QString> holidayCountryCodes() const { return m_holidayCountryCodes; }
    void setHolidayCountryCodes(const QSet<QString> &codes);
    QSet<QString> customHolidays() const { return m_customHolidays; }
    // Replaces the whole set. Entries are plain strings, so a day matches only if its text is
    // exactly what dayKey() produces; build entries and lookups with that function and the same
    // calendar time zone.
    void setCustomHolidays(const QSet<QString> &days);
    qint64 boardColumnCount() const { return m_boardColumnCount; }
    void setBoardColumnCount(qint64 count);
    QSet<QString> boardHiddenListIDs() const { return m_boardHiddenListIDs; }
    void setBoardHiddenListIDs(const QSet<QString> &ids);

    // Shows or hides one calendar or reminder list; without an identifier nothing happens.
    // Observers of hiddenCalendarIDs are notified every time, also when the set is unchanged.
    void setCalendarHidden(bool hidden, const std::optional<QString> &id);

Q_SIGNALS:
    // The change signals carry no value. A receiver calls the matching getter, which is why the
    // field has to hold the new value before the signal is raised.
    void themeChanged();
    void appearanceTickChanged();
    void dictationLanguageChanged();
    void welcomeShownChanged();
    void onboardingStatusChanged();
    void onboardingStepIndexChanged();
    void onboardingVersionChanged();
    void pendingFirstRunTourChanged();
    void contextPanelShownChanged();
    void defaultEventCalendarIDChanged();
    void reminderDurationMinutesChanged();
    void hiddenCalendarIDsChanged();
    void workdayStartHourChanged();
    void workdayEndHourChanged();
    void skipWeekendsChanged();
    void autoScheduleBufferMinutesChanged();
    void holidayCountryCodesChanged();
    void customHolidaysChanged();
    void boardColumnCountChanged();
    void boardHiddenListIDsChanged();

private:
    // Stores `value`, writes it under `key` and notifies when it differs from the old value.
    template <typename T>
    void assign(T &field, const T &value, const QString &key, void (AppSettings::*changed)());
    // The optional parameter lets a preference without a value take the same path as the others;
    // defaultEventCalendarID is the one property here whose type can be empty.
    void write(const QString &key, const std::optional<DefaultsValue> &value);
    void recordSettingsChange();

    // The fallback comes from the caller because the integer preferences start from different
    // numbers, such as 9 and 18 for the workday hours and 15 for the buffer. A stored 0 is a value
    // of its own and is not the same as a missing key.
    qint64 integerOr(const QString &key, qint64 fallback) const;
    // A missing flag can't simply be read as false: skipWeekends and contextPanelShown start out
    // true, welcomeShown and pendingFirstRunTour false.
    bool booleanOr(const QString &key, bool fallback) const;
    // Returns a plain set, so the caller can't tell a missing key from a stored empty set. That
    // suits the set preferences, whose fields all start empty.
    QSet<QString> stringSet(const QString &key) const;

    // Both references are borrowed for the object's whole life, so the store and the diagnostics
    // object must be destroyed after it.
    UserDefaults &m_defaults;
    DiagnosticsCenter &m_diagnostics;
    Theme m_theme = Theme::Dark;
    qint64 m_appearanceTick = 0;
    DictationLanguage m_dictationLanguage = DictationLanguage::Auto;
    bool m_welcomeShown = false;
    OnboardingStatus m_onboardingStatus = OnboardingStatus::NotStarted;
    qint64 m_onboardingStepIndex = 0;
    // Kept apart from the status and the step, so a finished onboarding can still be told apart by
    // the version number it was recorded with.
    qint64 m_onboardingVersion = 0;
    bool m_pendingFirstRunTour = false;
    bool m_contextPanelShown = true;
    std::optional<QString> m_defaultEventCalendarID;
    qint64 m_reminderDurationMinutes = 60;
    // Holds what is hidden, not what is shown. An empty set hides nothing, and a calendar that
    // appears later is visible until its identifier is added.
    QSet<QString> m_hiddenCalendarIDs;
    // Whole hours, with no minutes: the initial 9 and 18 span 9 hours, or 540 minutes. The type
    // itself sets no range, so code that computes with the hours can't rely on 0 to 24 from the
    // declaration.
    qint64 m_workdayStartHour = 9;
    qint64 m_workdayEndHour = 18;
    bool m_skipWeekends = true;
    qint64 m_autoScheduleBufferMinutes = 15;
    QSet<QString> m_holidayCountryCodes;
    QSet<QString> m_customHolidays;
    qint64 m_boardColumnCount = 4;
    // Separate from m_hiddenCalendarIDs, with its own property and signal, so the board's hidden
    // lists can differ from the calendars hidden elsewhere.
    QSet<QString> m_boardHiddenListIDs;
};

} // namespace talvor
