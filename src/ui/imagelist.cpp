#include "ui/imagelist.h"

#include <QApplication>
#include <QStyle>

namespace {

struct Picture
{
    const char *themeName;
    QStyle::StandardPixmap fallback;
};

// Slots 3, 4 and 9 are shown by no button.
constexpr Picture kPictures[11] = {
    {"go-previous", QStyle::SP_ArrowBack},
    {"go-next", QStyle::SP_ArrowForward},
    {"edit-find", QStyle::SP_FileDialogContentsView},
    {"bookmarks", QStyle::SP_FileDialogListView},
    {"go-home", QStyle::SP_DirHomeIcon},
    {"help-contents", QStyle::SP_DialogHelpButton},
    {"document-print", QStyle::SP_FileIcon},
    {"view-refresh", QStyle::SP_BrowserReload},
    {"document-open", QStyle::SP_DialogOpenButton},
    {"bookmark-new", QStyle::SP_DialogApplyButton},
    {"process-stop", QStyle::SP_BrowserStop},
};

} // namespace

QIcon imageListPicture(int slot)
{
    if (slot < 1 || slot > 11)
        return {};
    const Picture &picture = kPictures[slot - 1];
    const QIcon themed = QIcon::fromTheme(QLatin1String(picture.themeName));
    return themed.isNull() ? QApplication::style()->standardIcon(picture.fallback) : themed;
}

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/icons/tarnwick.svg"));
}
