#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;
class QRectF;
class QSize;
class QSvgRenderer;

namespace talvor {

// The bundled symbol drawings and their parsed renderers, loaded on first use and kept for
// the program's life.
class SymbolLibrary {
public:
    enum class Part { Whole, PrimaryLayer, SecondaryLayer };

    // The program's library. One of its own starts with nothing loaded, as the program does.
    static SymbolLibrary &shared();
    SymbolLibrary();
    ~SymbolLibrary();
    SymbolLibrary(const SymbolLibrary &) = delete;
    SymbolLibrary &operator=(const SymbolLibrary &) = delete;

    bool has(const QString &name) const;
    QStringList names() const;
    // Whether the drawing has both a primary and a secondary layer.
    bool hasLayers(const QString &name);
    // Draws one part of the symbol into `target`, keeping its aspect ratio. Returns false for
    // an unknown name or a part the drawing lacks.
    bool render(const QString &name, Part part, QPainter &painter, const QRectF &target);
    // The part drawn over a transparent image of `pixels` (premultiplied ARGB); null for an
    // unknown name or a part the drawing lacks. A drawing made ahead by `prepare` is handed out
    // as it is, else it is drawn now.
    QImage drawing(const QString &name, Part part, const QSize &pixels);
    // Draws the part at `pixels` now and keeps it for `drawing`: the start draws the window's
    // first symbols on another thread this way.
    void prepare(const QString &name, Part part, const QSize &pixels);

    // The drawing without the layers other than `keptLayerId` (none kept when empty).
    static QByteArray withOnlyLayer(const QByteArray &svg, const QString &keptLayerId);

private:
    struct Symbol;

    // The symbol's resource, or empty for a name that cannot be one.
    static QString resourcePath(const QString &name);
    Symbol *symbol(const QString &name);

    QMutex m_mutex;
    QHash<QString, std::shared_ptr<Symbol>> m_loaded;
    // Guards the prepared drawings alone, so that a look-up never waits for a drawing.
    QMutex m_preparedMutex;
    QHash<QString, QImage> m_prepared;
};

} // namespace talvor
