#pragma once

#include "preferences/AppSettings.h"
#include "platform/desktop/SystemAppearance.h"

#include <QObject>
#include <QPointer>

namespace talvor {

class ApplicationAppearance;
class DockBadge;
class UserDefaults;

// Connects the theme preference with the desktop: applies the chosen appearance to the whole
// application, tells whether the interface is dark, raises the settings' appearance tick when
// the desktop switches between light and dark, and sets the launcher badge.
class AppTheme : public QObject {
    Q_OBJECT

public:
    AppTheme(SystemAppearance &system, ApplicationAppearance &application, DockBadge &badge, QObject *parent = nullptr);

    // Dark for `Dark`; for `System`, whether the application shows the dark appearance now.
    bool isDark(AppSettings::Theme theme) const;
    // Follows the desktop for `System`, fixes light or dark otherwise; nothing when in place.
    void applyAppearance(AppSettings::Theme theme);
    // Shows `count` on the launcher entry; below 1 removes the badge.
    void setDockBadge(qint64 count);
    // Raises `appearanceTick` of `settings` at every desktop appearance change. The first call
    // wins for the life of the object.
    void followSystemAppearance(AppSettings &settings);

    // What the desktop's appearance is taken to be until its portal answers: the one it
    // reported at the last run, else the lightness of the desktop's palette.
    static SystemAppearance::Appearance appearanceAtStart(const UserDefaults &defaults);
    // Keeps each appearance the desktop reports in `defaults`, for the next start; `defaults`
    // must outlive this object.
    void rememberSystemAppearance(UserDefaults &defaults);

private:
    SystemAppearance &m_system;
    ApplicationAppearance &m_application;
    DockBadge &m_badge;
    QPointer<AppSettings> m_followed;
    bool m_following = false;
};

} // namespace talvor
