#include "app/commandline.h"
#include "app/program.h"
#include "shell/startuptrace.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    startupMark("main");
    // --help, --version and a refusal end here, before a display is needed.
    const CommandLine commandLine(CommandLine::fromArgv(argc, argv));
    if (const std::optional<int> exitCode = commandLine.answer())
        return *exitCode;
    chooseGraphics();
    QApplication app(argc, argv);
    startupMark("application object made");
    return runProgram(app, commandLine.address());
}
