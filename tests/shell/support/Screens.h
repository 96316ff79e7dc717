#pragma once

#include "platform/desktop/ApplicationAppearance.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace talvor::test {

// The light and dark schemes the screenshot tests render in.
enum class Scheme { Light, Dark };

// The test's "scheme" column with a light and a dark row.
inline void addSchemeRows()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::newRow("light") << Scheme::Light;
    QTest::newRow("dark") << Scheme::Dark;
}

inline QString schemeName(Scheme scheme)
{
    return scheme == Scheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Gives the whole application the palette of the scheme, as the appearance layer does.
inline void applyScheme(Scheme scheme)
{
    QApplication::setPalette(ApplicationAppearance::palette(
        scheme == Scheme::Dark ? SystemAppearance::Appearance::Dark : SystemAppearance::Appearance::Light));
}

// Writes what `widget` shows to <build>/screens/<view>-<scheme>.png and returns the path.
inline QString saveScreen(QWidget &widget, const QString &view, Scheme scheme)
{
    const QString folder = qEnvironmentVariable("TALVOR_SCREENS_DIR", QStringLiteral("screens"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(view, schemeName(scheme)));
    widget.grab().toImage().save(path);
    return path;
}

} // namespace talvor::test

Q_DECLARE_METATYPE(talvor::test::Scheme)
