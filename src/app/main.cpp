#include "app/commandline.h"
#include "app/program.h"
#include "shell/window/startuptrace.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <malloc.h>

namespace {

// The engine runs some twenty threads in this process, and the C library
// gives each new one an allocation arena of its own, up to eight per core:
// each keeps the pages it touched. Two arenas (the main thread's and one
// shared) hold the same allocations in about a third of a megabyte less;
// small allocations still need no lock, from each thread's own cache. A
// user's own MALLOC_ARENA_MAX or malloc tunable stands. Before the first
// thread.
void shareAllocationArenas()
{
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX") || qEnvironmentVariable("GLIBC_TUNABLES").contains(u"malloc"))
        return;
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, 2);
#endif
}

// What Qt says while the application object is made, held back until it is
// known whether there is a display at all.
struct HeldMessage
{
    QtMsgType type;
    const char *file;
    int line;
    const char *function;
    const char *category;
    QString text;
};

std::vector<HeldMessage> heldMessages;
QtMessageHandler passMessagesTo = nullptr;

// Without a display Qt's platform plug-in fails, and Qt ends the process with
// a fatal message (and SIGABRT) about reinstalling: one line of our own
// instead, and the warnings that led to it left out.
void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        // Which display, with anything that could not stand in one line left out.
        QString display = qEnvironmentVariable("DISPLAY").left(80);
        display.removeIf([](QChar c) { return !c.isPrint(); });
        const QString line = display.isEmpty()
            ? QStringLiteral("tarnwick: found no display to show its window on (DISPLAY is not set).\n")
            : QStringLiteral("tarnwick: found no display to show its window on (could not connect to %1).\n")
                  .arg(display);
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        passMessagesTo(type, context, text);
        return;
    }
    heldMessages.push_back({type, context.file, context.line, context.function, context.category, text});
}

void passHeldMessages()
{
    qInstallMessageHandler(passMessagesTo);
    for (const HeldMessage &message : heldMessages)
        passMessagesTo(message.type, QMessageLogContext(message.file, message.line, message.function, message.category),
                       message.text);
    heldMessages = {};
}

} // namespace

int main(int argc, char *argv[])
{
    startupMark("main");
    // --help, --version and a refusal end here, before a display is needed.
    const CommandLine commandLine(CommandLine::fromArgv(argc, argv));
    if (const std::optional<int> exitCode = commandLine.answer())
        return *exitCode;
    // Before the application object starts the first thread.
    shareAllocationArenas();
    chooseGraphics();
    // Without a session bus there is no global menu to hand the menu bar to,
    // and asking for one would autolaunch a bus: a blocking call at start that
    // never returned where several programs autolaunched one at once.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    passMessagesTo = qInstallMessageHandler(holdMessage);
    QApplication app(argc, argv);
    passHeldMessages();
    startupMark("application object made");
    return runProgram(app, commandLine.address());
}
