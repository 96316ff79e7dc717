#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// The interface's symbols, keyed by the names the views use ("checklist",
// "record.circle.fill", ...): monochrome drawings of our own, tinted when they are painted.
//
// Without a secondary colour a symbol is drawn whole in the primary colour. With one, a
// two-layer symbol is drawn in palette rendering: its primary layer (the element with id
// "primary") in the primary colour over its secondary layer (id "secondary") in the secondary
// colour, alpha included. A one-layer symbol ignores the secondary colour.
//
// Unknown names give a null image, pixmap or icon. Safe to call from any thread except for
// `pixmap` and `icon`, which belong to the GUI thread like every QPixmap.
class SymbolIcon {
public:
    SymbolIcon() = delete;

    static bool has(const QString &name);
    static QStringList names();

    // `size` in device-independent pixels; the image has `size * devicePixelRatio` pixels and
    // that device pixel ratio.
    static QImage image(const QString &name, const QSize &size, qreal devicePixelRatio, const QColor &primary,
                        const std::optional<QColor> &secondary = std::nullopt);
    // Draws the symbol whole at this size ahead of its first use, for any colour: its images
    // of one colour then only tint that drawing. The start's warm-up calls it on its worker
    // for the symbols of the window's first frame.
    static void prepare(const QString &name, const QSize &size, qreal devicePixelRatio);
    // Each look (name, size, ratio, colours) is drawn once and kept in the pixmap cache.
    static QPixmap pixmap(const QString &name, const QSize &size, qreal devicePixelRatio, const QColor &primary,
                          const std::optional<QColor> &secondary = std::nullopt);
    // An icon drawn afresh at every size it is asked for; its disabled mode is faded.
    static QIcon icon(const QString &name, const QColor &primary, const std::optional<QColor> &secondary = std::nullopt);
};

} // namespace talvor
