#pragma once

#include <QIcon>

// The toolbars' pictures by slot (1 to 11), the program's own, the same on
// every desktop.
QIcon imageListPicture(int slot);

// The program's own icon.
QIcon programIcon();
