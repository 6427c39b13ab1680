#pragma once

#include <QString>

// Where the settings files live. A copy of the program whose folder the user
// may write (a build, make install, a copy unpacked anywhere) keeps them
// beside itself, each copy its own. A copy the user may not change, or one
// under /usr, whose files every user shares and nothing writes at run time
// (a package's), keeps them in the user's $XDG_CONFIG_HOME/tarnwick
// (~/.config/tarnwick).
//
// "May write" is judged as for the settings files themselves: a folder whose
// mode forbids its owner to write it is not written, also by root.
QString chooseSettingsFolder(const QString &programFolder, const QString &configHome);

// The folder for the program in programFolder and the user running it. The
// user's folder is made when missing (owner-only, 0700, as are missing
// folders above it): every start writes setInit.txt there. When it cannot be
// made, that is a warning of tarnwick.settings and the files' reads and
// writes fail as in any missing folder.
QString settingsFolder(const QString &programFolder);
