#pragma once

#include <QLoggingCategory>

// Warnings about the settings: an unusable override, a stale file that stays.
// QT_LOGGING_RULES="tarnwick.settings.warning=false" silences them.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
