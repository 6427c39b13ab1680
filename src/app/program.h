#pragma once

#include <QUrl>

#include <functional>

class Form1;
class QApplication;
class frmWeb;
class setHomepageForm;

// The whole program on an application object: settings, browser profile,
// the main window and the dialogs, the event loop, and an orderly end.
struct ProgramHooks
{
    // Runs each time a main window is shown (again, when a later start finds
    // it closed); tests drive the program from here.
    std::function<void(frmWeb &window, Form1 &passwordForm, setHomepageForm &homepageForm)> started;
};

// Chooses how windows are drawn and writes what the environment is to hold
// (or takes out what it is not to keep) before any thread starts; call before
// the application object exists.
void chooseGraphics();

// address: from the command line, opened in the auction pane once the
// start-up sequence has run; empty for none.
int runProgram(QApplication &app, const QUrl &address = {}, const ProgramHooks &hooks = {});
