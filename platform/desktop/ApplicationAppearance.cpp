/*
 * Gives the application a light or dark look by swapping its palette. Mode changes and system
 * changes both end in apply, which works out the wanted appearance, compares it with the one the
 * desktop's palette had at construction, and either installs a palette built here or restores the
 * desktop's own. It announces a change only when the result differs from the last one applied.
 */
#include "platform/desktop/ApplicationAppearance.h"

#include <QApplication>

namespace talvor {
namespace {

// kLight and kDark fill these fields by position, so adding or moving one means changing both
// tables the same way.
struct PaletteColors {
    QColor window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText, link,
        disabledText, toolTipBase, light, mid, dark, shadow, placeholder;
};

const PaletteColors kLight{
    QColor(0xef, 0xef, 0xef), QColor(0x1d, 0x1d, 0x1f), QColor(0xff, 0xff, 0xff), QColor(0xf5, 0xf5, 0xf7),
    QColor(0x1d, 0x1d, 0x1f), QColor(0xf4, 0xf4, 0xf4), QColor(0x1d, 0x1d, 0x1f), QColor(0x30, 0x8c, 0xc6),
    QColor(0xff, 0xff, 0xff), QColor(0x1f, 0x6f, 0xb2), QColor(0x9a, 0x9a, 0x9e), QColor(0xff, 0xff, 0xdc),
    QColor(0xff, 0xff, 0xff), QColor(0xb8, 0xb8, 0xbc), QColor(0x9f, 0x9f, 0xa3), QColor(0x76, 0x76, 0x76),
    QColor(0x8a, 0x8a, 0x8e),
};

// Here light (0x4a) is still brighter than window (0x2b) and dark (0x1a) is darker, so bevels keep
// their direction.
const PaletteColors kDark{
    QColor(0x2b, 0x2b, 0x2d), QColor(0xe8, 0xe8, 0xea), QColor(0x1e, 0x1e, 0x20), QColor(0x26, 0x26, 0x28),
    QColor(0xe8, 0xe8, 0xea), QColor(0x35, 0x35, 0x38), QColor(0xe8, 0xe8, 0xea), QColor(0x2a, 0x82, 0xda),
    QColor(0xff, 0xff, 0xff), QColor(0x5a, 0xa9, 0xf0), QColor(0x7a, 0x7a, 0x7e), QColor(0x35, 0x35, 0x38),
    QColor(0x4a, 0x4a, 0x4e), QColor(0x3a, 0x3a, 0x3d), QColor(0x1a, 0x1a, 0x1c), QColor(0x00, 0x00, 0x00),
    QColor(0x8e, 0x8e, 0x93),
};

} // namespace

ApplicationAppearance::ApplicationAppearance(SystemAppearance &system, QObject *parent)
    : QObject(parent),
      m_system(system),
      m_desktopAppearance(appearanceOf(QApplication::palette())),
      m_applied(m_desktopAppearance)
{
    connect(&m_system, &SystemAppearance::systemAppearanceChanged, this, [this] {
        // A fixed mode can ignore the change, since returning to System asks m_system afresh.
        if (m_mode == Mode::System)
            apply();
    });
    // The system may already report another appearance than the palette shows.
    apply();
}

void ApplicationAppearance::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    // Set before apply, which reads it through effectiveAppearance. Listeners thus get
    // effectiveAppearanceChanged, if it is due, before modeChanged.
    m_mode = mode;
    apply();
    Q_EMIT modeChanged(m_mode);
}

SystemAppearance::Appearance ApplicationAppearance::effectiveAppearance() const
{
    switch (m_mode) {
    case Mode::Light:
        return SystemAppearance::Appearance::Light;
    case Mode::Dark:
        return SystemAppearance::Appearance::Dark;
    case Mode::System:
        break;
    }
    return m_system.systemAppearance();
}

// On a light desktop, choosing Dark installs the dark palette and sets m_replacedPalette; choosing
// Light again hands the colours back and clears it. Each step signals once.
void ApplicationAppearance::apply()
{
    const SystemAppearance::Appearance wanted = effectiveAppearance();
    if (wanted == m_desktopAppearance) {
        // An empty palette hands every colour back to the desktop's theme.
        if (m_replacedPalette)
            QApplication::setPalette(QPalette());
        m_replacedPalette = false;
    } else {
        QApplication::setPalette(palette(wanted));
        m_replacedPalette = true;
    }
    // Going from System to Dark while dark is already shown changes the mode but not the look, so
    // nothing is emitted.
    if (wanted != m_applied) {
        m_applied = wanted;
        Q_EMIT effectiveAppearanceChanged(m_applied);
    }
}

QPalette ApplicationAppearance::palette(SystemAppearance::Appearance appearance)
{
    const PaletteColors &c = appearance == SystemAppearance::Appearance::Dark ? kDark : kLight;
    QPalette result;
    result.setColor(QPalette::Window, c.window);
    result.setColor(QPalette::WindowText, c.windowText);
    result.setColor(QPalette::Base, c.base);
    result.setColor(QPalette::AlternateBase, c.alternateBase);
    result.setColor(QPalette::Text, c.text);
    result.setColor(QPalette::Button, c.button);
    result.setColor(QPalette::ButtonText, c.buttonText);
    result.setColor(QPalette::BrightText, Qt::red);
    result.setColor(QPalette::Highlight, c.highlight);
    result.setColor(QPalette::HighlightedText, c.highlightedText);
    result.setColor(QPalette::Link, c.link);
    // darker(120) divides the brightness by 1.2, so visited links follow the link colour of either
    // table.
    result.setColor(QPalette::LinkVisited, c.link.darker(120));
    result.setColor(QPalette::ToolTipBase, c.toolTipBase);
    result.setColor(QPalette::ToolTipText, c.windowText);
    result.setColor(QPalette::PlaceholderText, c.placeholder);
    result.setColor(QPalette::Light, c.light);
    result.setColor(QPalette::Midlight, c.light.darker(110));
    result.setColor(QPalette::Mid, c.mid);
    result.setColor(QPalette::Dark, c.dark);
    result.setColor(QPalette::Shadow, c.shadow);
    // setColor without a group sets all groups, so the Disabled colours must come after the calls
    // above or be overwritten.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        result.setColor(QPalette::Disabled, role, c.disabledText);
    result.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
    return result;
}

// Judges by contrast, not by a fixed threshold: a window darker than its text is Dark, and equal
// lightness counts as Light.
SystemAppearance::Appearance ApplicationAppearance::appearanceOf(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF()
        ? SystemAppearance::Appearance::Dark
        : SystemAppearance::Appearance::Light;
}

} // namespace talvor
