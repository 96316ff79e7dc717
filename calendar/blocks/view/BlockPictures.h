#pragma once

#include "calendar/blocks/model/BlockLook.h"

#include <QCache>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>

namespace talvor {

// The pictures of blocks as they rest, kept by everything a picture shows, so that a block that
// comes to show what another block showed (a day step hands the blocks of the day that leaves
// to the items of the day that comes in, often a day shown a step before) takes its picture
// instead of drawing it again. The least recently used go once the pictures pass a budget.
class BlockPictures {
public:
    // Everything the resting picture depends on.
    struct Key {
        QSize size;
        qreal pixelRatio = 1;
        BlockLook look;
        QPalette palette;
        QFont font;
        QString title;
        QString timeRange;
        bool completed = false;
        bool marked = false;
        bool selected = false;
        int titleLines = 1;
        // How far the block reaches above the top of its day, which its text starts below.
        qreal cut = 0;
        bool operator==(const Key &) const = default;
    };

    struct Picture {
        QPixmap pixmap;
        // The bottom of the title in the picture.
        qreal titleBottom = 0;
    };

    // `budget` in bytes of pixels.
    explicit BlockPictures(qsizetype budget);

    std::optional<Picture> find(const Key &key);
    void keep(const Key &key, const Picture &picture);
    // The bytes of the pictures kept.
    qsizetype bytes() const { return m_pictures.totalCost(); }

    // The pictures the blocks of the main thread share: a few weeks of a busy window.
    static BlockPictures &shared();

private:
    QCache<Key, Picture> m_pictures;
};

size_t qHash(const BlockPictures::Key &key, size_t seed = 0);

} // namespace talvor
