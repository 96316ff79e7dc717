#include "calendar/blocks/view/RestingComposition.h"

#include <QPainter>

#include <cmath>

namespace talvor {
namespace {

QRect rectOf(const RestingComposition::Placed &placed)
{
    return QRect(placed.position, placed.picture.deviceIndependentSize().toSize());
}

} // namespace

void RestingComposition::compose(const QList<Placed> &pictures)
{
    drop();
    const qreal ratio = pictures.isEmpty() ? 1 : pictures.first().picture.devicePixelRatio();
    bool whole = ratio == std::round(ratio);
    m_entries.reserve(size_t(pictures.size()));
    for (const Placed &placed : pictures) {
        whole = whole && placed.picture.devicePixelRatio() == ratio;
        m_entries.push_back({placed.picture.cacheKey(), rectOf(placed), true});
    }
    // A few dozen blocks a day: each pair is looked at.
    for (size_t index = 0; index < m_entries.size(); ++index) {
        for (size_t other = 0; other < index; ++other) {
            if (m_entries[index].rect.intersects(m_entries[other].rect))
                m_entries[index].composed = m_entries[other].composed = false;
        }
    }
    QRect bounds;
    for (const Entry &entry : m_entries) {
        if (entry.composed) {
            bounds |= entry.rect;
            ++m_composedCount;
        }
    }
    // One picture alone gains nothing from an image of its own.
    if (!whole || m_composedCount < 2) {
        for (Entry &entry : m_entries)
            entry.composed = false;
        m_composedCount = 0;
        return;
    }
    m_origin = bounds.topLeft();
    m_image = QImage(bounds.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(Qt::transparent);
    QPainter painter(&m_image);
    // Copied as they are: the pictures do not overlap.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (size_t index = 0; index < m_entries.size(); ++index) {
        if (m_entries[index].composed)
            painter.drawPixmap(m_entries[index].rect.topLeft() - m_origin, pictures.at(qsizetype(index)).picture);
    }
}

void RestingComposition::drop()
{
    m_entries.clear();
    m_image = QImage();
    m_composedCount = 0;
}

bool RestingComposition::holds(const QList<Placed> &pictures, const QRect &area) const
{
    // Pictures outside the area paint nothing there; each one within it must be the one the
    // image was made from, at its place and in its order.
    auto entry = m_entries.begin();
    for (const Placed &placed : pictures) {
        const QRect rect = rectOf(placed);
        if (!rect.intersects(area))
            continue;
        while (entry != m_entries.end() && !entry->rect.intersects(area))
            ++entry;
        if (entry == m_entries.end() || entry->picture != placed.picture.cacheKey() || entry->rect != rect)
            return false;
        ++entry;
    }
    while (entry != m_entries.end() && !entry->rect.intersects(area))
        ++entry;
    return entry == m_entries.end();
}

bool RestingComposition::paint(QPainter &painter, const QList<Placed> &pictures, const QRect &area) const
{
    if (!holds(pictures, area)) {
        for (const Placed &placed : pictures) {
            if (rectOf(placed).intersects(area))
                painter.drawPixmap(placed.position, placed.picture);
        }
        return false;
    }
    if (!m_image.isNull())
        painter.drawImage(m_origin, m_image);
    // The rest in their order; the image's pictures lie apart from them.
    auto entry = m_entries.begin();
    for (const Placed &placed : pictures) {
        if (!rectOf(placed).intersects(area))
            continue;
        while (!entry->rect.intersects(area))
            ++entry;
        if (!entry->composed)
            painter.drawPixmap(placed.position, placed.picture);
        ++entry;
    }
    return true;
}

} // namespace talvor
