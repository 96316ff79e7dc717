/*
 * Gathers the choices of the general settings and passes on changes made elsewhere. Language,
 * theme and dictation language are not copied here: the getters ask their owners, whose change
 * signals are forwarded as changed(). Start at login is the exception, a cached flag that
 * setLaunchAtLogin() keeps in step with the autostart entry. Option titles are built on each call,
 * so reading them again after changed() picks up a new interface language.
 */
#include "settings/model/GeneralPreferences.h"

#include "core/LocalizedText.h"
#include "platform/autostart/AutostartEntry.h"

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// The six languages by their own names, never translated.
QString ownName(AppSettings::DictationLanguage language)
{
    switch (language) {
    case AppSettings::DictationLanguage::Auto:
        return localized(u"Авто", u"Auto");
    case AppSettings::DictationLanguage::Ru:
        return u"Русский"_s;
    case AppSettings::DictationLanguage::En:
        return u"English"_s;
    case AppSettings::DictationLanguage::Zh:
        return u"中文"_s;
    case AppSettings::DictationLanguage::Ja:
        return u"日本語"_s;
    case AppSettings::DictationLanguage::Es:
        return u"Español"_s;
    case AppSettings::DictationLanguage::De:
        return u"Deutsch"_s;
    }
    // Reached for a value outside the enumerators above; with no default case, the compiler can
    // warn when a new one is added without a name.
    return QString();
}

} // namespace

GeneralPreferences::GeneralPreferences(Localization &localization, AppSettings &settings, const AutostartEntry &autostart,
                                       QObject *parent)
    : QObject(parent), m_localization(localization), m_settings(settings), m_autostart(autostart),
      m_launchAtLogin(autostart.isEnabled())
{
    connect(&localization, &Localization::languageChanged, this, &GeneralPreferences::changed);
    connect(&settings, &AppSettings::themeChanged, this, &GeneralPreferences::changed);
    connect(&settings, &AppSettings::dictationLanguageChanged, this, &GeneralPreferences::changed);
}

QList<GeneralPreferences::Option<Localization::Language>> GeneralPreferences::languageOptions() const
{
    QList<Option<Localization::Language>> options;
    for (Localization::Language language : Localization::allLanguages())
        options.append({language, m_localization.title(language)});
    return options;
}

QList<GeneralPreferences::Option<AppSettings::Theme>> GeneralPreferences::themeOptions() const
{
    return {{AppSettings::Theme::System, localized(u"Системная", u"System")},
            {AppSettings::Theme::Light, localized(u"Светлая", u"Light")},
            {AppSettings::Theme::Dark, localized(u"Тёмная", u"Dark")}};
}

QList<GeneralPreferences::Option<AppSettings::DictationLanguage>> GeneralPreferences::dictationOptions() const
{
    using Language = AppSettings::DictationLanguage;
    QList<Option<Language>> options;
    // The menu's order is this list's order; a language added to the enum appears once it is
    // listed here too.
    for (Language language : {Language::Auto, Language::Ru, Language::En, Language::Zh, Language::Ja, Language::Es, Language::De})
        options.append({language, ownName(language)});
    return options;
}

void GeneralPreferences::setLaunchAtLogin(bool launch)
{
    const Result<void, FileError> changedEntry = launch ? m_autostart.enable() : m_autostart.disable();
    const bool now = changedEntry ? launch : m_autostart.isEnabled();
    // A failure is announced even when the flag stays the same: enabling that fails with no entry
    // leaves false as false, and changed() lets the switch go back.
    if (now == m_launchAtLogin && changedEntry)
        return;
    m_launchAtLogin = now;
    Q_EMIT changed();
}

} // namespace talvor
