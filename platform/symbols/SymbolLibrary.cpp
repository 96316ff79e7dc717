#include "platform/symbols/SymbolLibrary.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Resources of a static library are registered only when something references them.
static void registerSymbolResources()
{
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

std::unique_ptr<QSvgRenderer> rendererFor(const QByteArray &svg)
{
    auto renderer = std::make_unique<QSvgRenderer>(svg);
    if (!renderer->isValid())
        return nullptr;
    renderer->setAspectRatioMode(Qt::KeepAspectRatio);
    return renderer;
}

} // namespace

struct SymbolLibrary::Symbol {
    std::unique_ptr<QSvgRenderer> whole;
    std::unique_ptr<QSvgRenderer> primaryLayer;
    std::unique_ptr<QSvgRenderer> secondaryLayer;
};

SymbolLibrary::SymbolLibrary()
{
    registerSymbolResources();
    const QStringList files = QDir(kFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        m_names.append(file.chopped(kSuffix.size()));
}

SymbolLibrary::~SymbolLibrary() = default;

SymbolLibrary &SymbolLibrary::shared()
{
    static SymbolLibrary library;
    return library;
}

bool SymbolLibrary::has(const QString &name) const
{
    return m_names.contains(name);
}

QStringList SymbolLibrary::names() const
{
    return m_names;
}

SymbolLibrary::Symbol *SymbolLibrary::symbol(const QString &name)
{
    if (!has(name))
        return nullptr;
    std::shared_ptr<Symbol> &entry = m_loaded[name];
    if (!entry) {
        QFile file(kFolder + u'/' + name + kSuffix);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        const QByteArray svg = file.readAll();
        entry = std::make_shared<Symbol>();
        entry->whole = rendererFor(svg);
        const QByteArray secondary = withOnlyLayer(svg, kSecondaryLayer);
        const QByteArray primary = withOnlyLayer(svg, kPrimaryLayer);
        const QByteArray neither = withOnlyLayer(svg, QString());
        // A drawing has layers when each of the two ids removes something of its own.
        if (primary != neither && secondary != neither) {
            entry->primaryLayer = rendererFor(primary);
            entry->secondaryLayer = rendererFor(secondary);
        }
    }
    return entry.get();
}

bool SymbolLibrary::hasLayers(const QString &name)
{
    const QMutexLocker lock(&m_mutex);
    const Symbol *found = symbol(name);
    return found && found->primaryLayer && found->secondaryLayer;
}

bool SymbolLibrary::render(const QString &name, Part part, QPainter &painter, const QRectF &target)
{
    const QMutexLocker lock(&m_mutex);
    Symbol *found = symbol(name);
    if (!found)
        return false;
    QSvgRenderer *renderer = nullptr;
    switch (part) {
    case Part::Whole:
        renderer = found->whole.get();
        break;
    case Part::PrimaryLayer:
        renderer = found->primaryLayer.get();
        break;
    case Part::SecondaryLayer:
        renderer = found->secondaryLayer.get();
        break;
    }
    if (!renderer)
        return false;
    renderer->render(&painter, target);
    return true;
}

QByteArray SymbolLibrary::withOnlyLayer(const QByteArray &svg, const QString &keptLayerId)
{
    QByteArray result;
    QXmlStreamReader reader(svg);
    QXmlStreamWriter writer(&result);
    int skippedDepth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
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
    return reader.hasError() ? QByteArray() : result;
}

} // namespace talvor
