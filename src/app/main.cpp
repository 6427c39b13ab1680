#include "app/program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    chooseGraphics();
    QApplication app(argc, argv);
    return runProgram(app);
}
