#pragma once

class QMessageBox;
class QString;
class QWidget;

// The program's one way of telling the user that a command failed: a short
// message box over the window concerned. It does not block: the caller
// returns at once and no nested event loop runs. The box deletes itself
// when closed.
QMessageBox *showFailure(QWidget *window, const QString &message);

inline constexpr char kFailureMessageName[] = "failureMessage";
