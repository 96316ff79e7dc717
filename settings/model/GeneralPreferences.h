#pragma once

#include "localization/Localization.h"
#include "preferences/AppSettings.h"

#include <QObject>

#include <functional>

namespace talvor {

class AutostartEntry;

// The General pane's first section: the interface language, the theme, the dictation language
// and start at login. The pickers write straight through to their owners; start at login is
// the desktop's autostart entry, read when the section is made and again after a change fails.
class GeneralPreferences : public QObject {
    Q_OBJECT

public:
    template <typename T>
    struct Option {
        T value;
        QString title;
    };

    // Everything given outlives the object.
    GeneralPreferences(Localization &localization, AppSettings &settings, const AutostartEntry &autostart,
                       QObject *parent = nullptr);

    QList<Option<Localization::Language>> languageOptions() const;
    QList<Option<AppSettings::Theme>> themeOptions() const;
    QList<Option<AppSettings::DictationLanguage>> dictationOptions() const;

    Localization::Language language() const { return m_localization.language(); }
    void setLanguage(Localization::Language language) { m_localization.setLanguage(language); }
    AppSettings::Theme theme() const { return m_settings.theme(); }
    void setTheme(AppSettings::Theme theme) { m_settings.setTheme(theme); }
    AppSettings::DictationLanguage dictationLanguage() const { return m_settings.dictationLanguage(); }
    void setDictationLanguage(AppSettings::DictationLanguage language) { m_settings.setDictationLanguage(language); }

    bool launchAtLogin() const { return m_launchAtLogin; }
    // Writes or removes the autostart entry; when that fails, the switch shows what the desktop has.
    void setLaunchAtLogin(bool launch);

Q_SIGNALS:
    // A value or the interface language changed: the section reads everything again.
    void changed();

private:
    Localization &m_localization;
    AppSettings &m_settings;
    const AutostartEntry &m_autostart;
    bool m_launchAtLogin;
};

} // namespace talvor
