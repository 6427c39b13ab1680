#pragma once

#include <QList>
#include <QString>

// The two toolbars: their buttons in order and what each button's key runs.
enum class ToolbarId { Toolbar1, Toolbar2 };

enum class ToolbarCommand { None, Back, Forward, Stop, Refresh, Home, Snipe, Print, Help };

struct ToolbarButton
{
    const char *key; // null for the separator
    const char *caption;
    const char *toolTip;
    int pictureSlot;
    ToolbarCommand command;
};

QList<ToolbarButton> toolbarButtons(ToolbarId toolbar);

// The command of a button key on that toolbar; keys match exactly and
// case-sensitively, and an unknown key runs nothing.
ToolbarCommand toolbarCommand(ToolbarId toolbar, const QString &key);
