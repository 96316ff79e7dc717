/*
 * Carries light and dark between the settings, the application and the desktop. The setting goes
 * out as a mode, while desktop changes come back as a raised tick on the settings and, once
 * rememberSystemAppearance is called, as a stored word. appearanceAtStart reads that word in a
 * later run, before the desktop has reported anything.
 */
#include "app/scenes/AppTheme.h"

#include "platform/desktop/ApplicationAppearance.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/desktop/DockBadge.h"

#include <QApplication>

namespace talvor {
namespace {
// Written by rememberSystemAppearance and read by appearanceAtStart; a changed key, or other words
// than dark and light on one side, would lose the appearance kept from the last run.
const QString rememberedAppearanceKey = QStringLiteral("desktopAppearance");

ApplicationAppearance::Mode modeFor(AppSettings::Theme theme)
{
    switch (theme) {
    case AppSettings::Theme::System:
        return ApplicationAppearance::Mode::System;
    case AppSettings::Theme::Light:
        return ApplicationAppearance::Mode::Light;
    case AppSettings::Theme::Dark:
        return ApplicationAppearance::Mode::Dark;
    }
    return ApplicationAppearance::Mode::System;
}
} // namespace

AppTheme::AppTheme(SystemAppearance &system, ApplicationAppearance &application, DockBadge &badge, QObject *parent)
    : QObject(parent), m_system(system), m_application(application), m_badge(badge)
{
}

bool AppTheme::isDark(AppSettings::Theme theme) const
{
    switch (theme) {
    case AppSettings::Theme::Dark:
        return true;
    case AppSettings::Theme::Light:
        return false;
    case AppSettings::Theme::System:
        return m_application.effectiveAppearance() == SystemAppearance::Appearance::Dark;
    }
    return false;
}

void AppTheme::applyAppearance(AppSettings::Theme theme)
{
    m_application.setMode(modeFor(theme));
}

void AppTheme::setDockBadge(qint64 count)
{
    m_badge.setCount(count);
}

void AppTheme::followSystemAppearance(AppSettings &settings)
{
    if (m_following)
        return;
    // The flag stays set even when the settings are destroyed and m_followed turns null, so the
    // lambda then does nothing and no other settings take their place.
    m_following = true;
    m_followed = &settings;
    connect(&m_system, &SystemAppearance::systemAppearanceChanged, this, [this] {
        if (m_followed)
            m_followed->setAppearanceTick(m_followed->appearanceTick() + 1);
    });
}

SystemAppearance::Appearance AppTheme::appearanceAtStart(const UserDefaults &defaults)
{
    const std::optional<QString> remembered = defaults.string(rememberedAppearanceKey);
    // A missing value or any word but these two falls through to the palette.
    if (remembered == u"dark")
        return SystemAppearance::Appearance::Dark;
    if (remembered == u"light")
        return SystemAppearance::Appearance::Light;
    return ApplicationAppearance::appearanceOf(QApplication::palette());
}

void AppTheme::rememberSystemAppearance(UserDefaults &defaults)
{
    // Only what the desktop said: a start without its portal keeps what it last said.
    connect(&m_system, &SystemAppearance::systemAppearanceChanged, this, [&defaults](SystemAppearance::Appearance appearance) {
        const bool dark = appearance == SystemAppearance::Appearance::Dark;
        std::ignore = defaults.set(rememberedAppearanceKey, dark ? QStringLiteral("dark") : QStringLiteral("light"));
    });
}

} // namespace talvor
