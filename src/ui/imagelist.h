#pragma once

#include <QIcon>

// The toolbars' pictures by slot (1 to 11): the desktop's icon theme where it
// has one, else Qt's own standard icons, so every machine shows a picture.
QIcon imageListPicture(int slot);

// The program's own icon.
QIcon programIcon();
