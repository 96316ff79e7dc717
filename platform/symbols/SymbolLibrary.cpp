/*
 * Serves SVG drawings bundled as Qt resources, whole or as one of two layers, by painting them or
 * handing out images. A name becomes a resource path, the bytes are read once into a cached entry,
 * and that entry parses its renderers when they are first needed. Threads share the cache, so
 * looking up an entry and painting with it both happen under m_mutex. Images made ahead sit in a
 * second map with its own mutex, and the two mutexes are never held together.
 */
#include "platform/symbols/SymbolLibrary.h"

#include <QDir>
#include <QMutexLocker>
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>

// Resources of a static library are registered only when something references them.
static void registerSymbolResources()
{
    // Must be called from outside any namespace: the macro declares the resource's init function
    // where it stands, and inside talvor the link would fail.
    Q_INIT_RESOURCE(talvor_symbols);
}

namespace talvor {
namespace {

const QString kFolder = QStringLiteral(":/talvor/symbols");
const QString kSuffix = QStringLiteral(".svg");
const QString kPrimaryLayer = QStringLiteral("primary");
const QString kSecondaryLayer = QStringLiteral("secondary");

bool isLayerId(QStringView id)
{
    return id == kPrimaryLayer || id == kSecondaryLayer;
}

// Gives null for bytes that are no drawing, among them the empty array withOnlyLayer returns for
// malformed XML.
std::unique_ptr<QSvgRenderer> rendererFor(const QByteArray &svg)
{
    auto renderer = std::make_unique<QSvgRenderer>(svg);
    if (!renderer->isValid())
        return nullptr;
    // Without this the drawing is stretched to the target; with it a square drawing in a 40 by 20
    // target comes out 20 by 20.
    renderer->setAspectRatioMode(Qt::KeepAspectRatio);
    return renderer;
}

} // namespace

// A drawing is parsed whole on its first use; its layers are split out only when a layer is
// asked for, since most drawings have none and most uses want the whole.
struct SymbolLibrary::Symbol {
    QByteArray svg;
    // An empty optional means not parsed yet; a null pointer inside means parsing failed, so a bad
    // drawing is not parsed again at each use.
    std::optional<std::unique_ptr<QSvgRenderer>> whole;
    bool layersSplit = false;
    std::unique_ptr<QSvgRenderer> primaryLayer;
    std::unique_ptr<QSvgRenderer> secondaryLayer;

    QSvgRenderer *wholeRenderer()
    {
        if (!whole)
            whole = rendererFor(svg);
        return whole->get();
    }

    void splitLayers()
    {
        if (layersSplit)
            return;
        layersSplit = true;
        // The variants are compared with each other and not with svg, because the XML writer may
        // format even an untouched drawing differently. With only a primary layer, secondary
        // equals neither and both renderers stay null.
        const QByteArray secondary = withOnlyLayer(svg, kSecondaryLayer);
        const QByteArray primary = withOnlyLayer(svg, kPrimaryLayer);
        const QByteArray neither = withOnlyLayer(svg, QString());
        // A drawing has layers when each of the two ids removes something of its own.
        if (primary != neither && secondary != neither) {
            primaryLayer = rendererFor(primary);
            secondaryLayer = rendererFor(secondary);
        }
    }
};

SymbolLibrary::SymbolLibrary()
{
    registerSymbolResources();
}

SymbolLibrary::~SymbolLibrary() = default;

SymbolLibrary &SymbolLibrary::shared()
{
    static SymbolLibrary library;
    return library;
}

QString SymbolLibrary::resourcePath(const QString &name)
{
    // A name is a file of the folder itself, never a path into or out of it.
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    // For example, "leaf" becomes ":/talvor/symbols/leaf.svg".
    return kFolder + u'/' + name + kSuffix;
}

// Needs no lock because it leaves m_loaded alone. It does not parse, so a name found here can
// still fail to render.
bool SymbolLibrary::has(const QString &name) const
{
    const QString path = resourcePath(name);
    return !path.isEmpty() && QResource(path).isValid();
}

QStringList SymbolLibrary::names() const
{
    QStringList result = QDir(kFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (QString &file : result)
        file.chop(kSuffix.size());
    return result;
}

// Call with m_mutex held. The pointer belongs to m_loaded, whose entries are never removed, and
// stays good when the hash grows because the entry itself does not move. Unknown names are not
// remembered.
SymbolLibrary::Symbol *SymbolLibrary::symbol(const QString &name)
{
    if (const auto loaded = m_loaded.constFind(name); loaded != m_loaded.cend())
        return loaded->get();
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return nullptr;
    const QResource resource(path);
    if (!resource.isValid())
        return nullptr;
    auto entry = std::make_shared<Symbol>();
    entry->svg = resource.uncompressedData();
    m_loaded.insert(name, entry);
    return entry.get();
}

bool SymbolLibrary::hasLayers(const QString &name)
{
    const QMutexLocker lock(&m_mutex);
    Symbol *found = symbol(name);
    if (!found)
        return false;
    found->splitLayers();
    return found->primaryLayer && found->secondaryLayer;
}

bool SymbolLibrary::render(const QString &name, Part part, QPainter &painter, const QRectF &target)
{
    // Held until painting ends, since the cached renderer is shared; calls from several threads
    // therefore paint one after another.
    const QMutexLocker lock(&m_mutex);
    Symbol *found = symbol(name);
    if (!found)
        return false;
    QSvgRenderer *renderer = nullptr;
    switch (part) {
    case Part::Whole:
        renderer = found->wholeRenderer();
        break;
    case Part::PrimaryLayer:
        found->splitLayers();
        renderer = found->primaryLayer.get();
        break;
    case Part::SecondaryLayer:
        found->splitLayers();
        renderer = found->secondaryLayer.get();
        break;
    }
    if (!renderer)
        return false;
    renderer->render(&painter, target);
    return true;
}

namespace {

// For example, "leaf" as PrimaryLayer at 16 by 24 gives "leaf/1/16x24", so each part and size is
// kept apart.
QString preparedKey(const QString &name, SymbolLibrary::Part part, const QSize &pixels)
{
    return name + u'/' + QString::number(int(part)) + u'/' + QString::number(pixels.width()) + u'x' +
        QString::number(pixels.height());
}

} // namespace

QImage SymbolLibrary::drawing(const QString &name, Part part, const QSize &pixels)
{
    {
        const QMutexLocker lock(&m_preparedMutex);
        if (const auto prepared = m_prepared.constFind(preparedKey(name, part, pixels)); prepared != m_prepared.cend())
            return *prepared;
    }
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the drawing does not
    // paint.
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    if (!render(name, part, painter, QRectF(QPointF(0, 0), QSizeF(pixels))))
        return {};
    painter.end();
    return layer;
}

void SymbolLibrary::prepare(const QString &name, Part part, const QSize &pixels)
{
    // Drawn before the lock is taken: drawing locks the same non-recursive mutex, so holding it
    // here would deadlock.
    const QImage drawn = drawing(name, part, pixels);
    if (drawn.isNull())
        return;
    const QMutexLocker lock(&m_preparedMutex);
    m_prepared.insert(preparedKey(name, part, pixels), drawn);
}

QByteArray SymbolLibrary::withOnlyLayer(const QByteArray &svg, const QString &keptLayerId)
{
    QByteArray result;
    QXmlStreamReader reader(svg);
    QXmlStreamWriter writer(&result);
    int skippedDepth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Counts open elements inside a dropped layer. For a layer holding one path the depth goes
        // 1, 2, 1, 0, and the layer's own end tag is dropped too, keeping the output balanced.
        if (skippedDepth > 0) {
            if (token == QXmlStreamReader::StartElement)
                ++skippedDepth;
            else if (token == QXmlStreamReader::EndElement)
                --skippedDepth;
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            const QStringView id = reader.attributes().value(QStringLiteral("id"));
            if (isLayerId(id) && id != keptLayerId) {
                skippedDepth = 1;
                continue;
            }
        }
        if (token != QXmlStreamReader::Invalid)
            writer.writeCurrentToken(reader);
    }
    // On malformed XML the part already written is discarded, so no caller gets half a drawing.
    return reader.hasError() ? QByteArray() : result;
}

} // namespace talvor
