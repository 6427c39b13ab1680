/*
 * Defines the lcSettings category through which the settings code warns.
 */
#include "settings/logging.h"

Q_LOGGING_CATEGORY(lcSettings, "tarnwick.settings")
