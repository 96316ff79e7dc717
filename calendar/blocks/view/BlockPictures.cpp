#include "calendar/blocks/view/BlockPictures.h"

#include <QCoreApplication>

namespace talvor {

BlockPictures::BlockPictures(qsizetype budget) : m_pictures(budget) {}

std::optional<BlockPictures::Picture> BlockPictures::find(const Key &key)
{
    if (const Picture *picture = m_pictures.object(key))
        return *picture;
    return std::nullopt;
}

void BlockPictures::keep(const Key &key, const Picture &picture)
{
    const QPixmap &pixmap = picture.pixmap;
    m_pictures.insert(key, new Picture(picture), qsizetype(pixmap.width()) * pixmap.height() * pixmap.depth() / 8);
}

BlockPictures &BlockPictures::shared()
{
    static BlockPictures pictures = [] {
        // Pixmaps go with the application, before the program's statics do.
        qAddPostRoutine([] { shared().m_pictures.clear(); });
        return BlockPictures(16 * 1024 * 1024);
    }();
    return pictures;
}

size_t qHash(const BlockPictures::Key &key, size_t seed)
{
    // Equal keys have equal palettes and fonts, whose own hashes are dearer than the rest.
    return qHashMulti(seed, key.title, key.timeRange, key.size.width(), key.size.height(), key.look.base.rgba(),
                      key.palette.color(QPalette::Base).rgba(), key.selected, key.completed, key.titleLines);
}

} // namespace talvor
