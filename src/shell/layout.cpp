/*
 * Fixed twip margins: outer 9600 by 7000 gives panes 9500 by 4710 and an address box 6600 wide.
 */
#include "shell/layout.h"

WindowLayout windowLayout(float outerWidth, float outerHeight)
{
    return {outerWidth - 100.0f, outerHeight - 2290.0f, outerWidth - 3000.0f};
}
