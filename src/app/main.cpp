#include "app/program.h"
#include "shell/startuptrace.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    startupMark("main");
    chooseGraphics();
    QApplication app(argc, argv);
    startupMark("application object made");
    return runProgram(app);
}
