/*
 * Turns the pixel arrays made at build time into icons by looking up a picture name. Slots map to
 * names through kSlotPictures.
 */
#include "ui/imagelist.h"

#include "ui/embeddedpictures.h"

#include <QImage>
#include <QPixmap>

namespace {

// The pictures of ImageList3 by slot. Slots 3, 4 and 9 are shown by no button.
constexpr const char *kSlotPictures[11] = {
    "back", "forward", "find", "bookmarks", "home", "help", "print", "refresh", "open", "snipe", "stop",
};

QIcon embeddedIcon(const char *name)
{
    // The search is linear by name; an unknown name gives a null icon.
    for (int i = 0; i < kEmbeddedPictureCount; ++i) {
        const EmbeddedPicture &picture = kEmbeddedPictures[i];
        if (qstrcmp(picture.name, name) != 0)
            continue;
        QIcon icon;
        for (int s = 0; s < picture.sizeCount; ++s) {
            const EmbeddedPixels &pixels = picture.sizes[s];
            // The QImage wraps the static array without owning it, and fromImage makes the pixmap.
            // Each stored size is added, so the icon picks the nearest one.
            const QImage image(reinterpret_cast<const uchar *>(pixels.argb), pixels.size, pixels.size,
                               pixels.size * qsizetype(sizeof(quint32)), QImage::Format_ARGB32_Premultiplied);
            icon.addPixmap(QPixmap::fromImage(image));
        }
        return icon;
    }
    return {};
}

} // namespace

QIcon imageListPicture(int slot)
{
    // A slot outside 1 to 11 gives a null icon.
    if (slot < 1 || slot > 11)
        return {};
    return embeddedIcon(kSlotPictures[slot - 1]);
}

QIcon programIcon()
{
    return embeddedIcon("tarnwick");
}
