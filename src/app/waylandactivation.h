#pragma once

#include <QByteArray>

class QWindow;

// Asks a Wayland compositor to activate the window with a token that a
// launcher made for it (xdg_activation_v1). False when the program does not
// run on Wayland, or the compositor offers no activation: then nothing was
// asked.
//
// Qt's own Wayland support takes a token only from the environment, which
// the program does not change while it runs; so this binds the protocol
// itself, on a queue of its own beside Qt's.
bool activateOnWayland(QWindow *window, const QByteArray &token);
