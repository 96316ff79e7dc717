#pragma once

#include "platform/desktop/SystemAppearance.h"

#include <QObject>
#include <QPalette>

namespace talvor {

// The appearance of the whole application: following the desktop, or fixed to light or dark.
// Applied as the application palette. While the desktop's own palette already has the wanted
// lightness it is left in place; otherwise a light or dark palette of ours replaces it.
class ApplicationAppearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(talvor::SystemAppearance::Appearance effectiveAppearance READ effectiveAppearance NOTIFY
                   effectiveAppearanceChanged)

public:
    enum class Mode { System, Light, Dark };
    Q_ENUM(Mode)

    // Takes the application palette in place now as the desktop's palette. Starts in `System`.
    explicit ApplicationAppearance(SystemAppearance &system, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    // Does nothing when `mode` is already in place.
    void setMode(Mode mode);

    // Light or dark as the application shows it now.
    SystemAppearance::Appearance effectiveAppearance() const;

    // The palette of ours for an appearance.
    static QPalette palette(SystemAppearance::Appearance appearance);
    static SystemAppearance::Appearance appearanceOf(const QPalette &palette);

Q_SIGNALS:
    void modeChanged(talvor::ApplicationAppearance::Mode mode);
    void effectiveAppearanceChanged(talvor::SystemAppearance::Appearance appearance);

private:
    void apply();

    SystemAppearance &m_system;
    SystemAppearance::Appearance m_desktopAppearance;
    Mode m_mode = Mode::System;
    SystemAppearance::Appearance m_applied;
    bool m_replacedPalette = false;
};

} // namespace talvor
