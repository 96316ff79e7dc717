#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;
class QRectF;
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

    // The drawing without the layers other than `keptLayerId` (none kept when empty).
    static QByteArray withOnlyLayer(const QByteArray &svg, const QString &keptLayerId);

private:
    struct Symbol;

    // The symbol's resource, or empty for a name that cannot be one.
    static QString resourcePath(const QString &name);
    Symbol *symbol(const QString &name);

    QMutex m_mutex;
    QHash<QString, std::shared_ptr<Symbol>> m_loaded;
};

} // namespace talvor
