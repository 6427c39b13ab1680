#pragma once

#include <optional>

// The keyboard's lock state, where the platform tells it (X11: the XKB
// indicators); unknown elsewhere, for example on Wayland or offscreen.
struct KeyboardLocks
{
    std::optional<bool> numLock;
    std::optional<bool> capsLock;
};

KeyboardLocks readKeyboardLocks();
