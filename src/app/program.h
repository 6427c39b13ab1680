#pragma once

#include <functional>

class Form1;
class QApplication;
class frmWeb;
class setHomepageForm;

// The whole program on an application object: settings, browser profile,
// the main window and the dialogs, the event loop, and an orderly end.
struct ProgramHooks
{
    // Runs once the main window is shown; tests drive the program from here.
    std::function<void(frmWeb &window, Form1 &passwordForm, setHomepageForm &homepageForm)> started;
};

// Chooses how windows are drawn; call before the application object exists.
void chooseGraphics();

int runProgram(QApplication &app, const ProgramHooks &hooks = {});
