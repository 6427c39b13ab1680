#pragma once

#include <QString>

class QWidget;

// The text of the failure message shown over the window, or an empty text;
// the message is closed once read.
QString takeFailureMessage(QWidget *window);
