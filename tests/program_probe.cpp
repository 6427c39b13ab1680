// The real program with a scripted session, for the tests of the whole
// process: it runs runProgram() exactly as tarnwick does and drives the
// windows from inside.

#include "app/commandline.h"
#include "app/program.h"
#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "shell/frmweb.h"
#include "shell/pane/browserpane.h"
#include "shell/window/startuptrace.h"
#include "shell/window/tabstrip.h"
#include "ui/failuremessage.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <utility>

#include <sys/prctl.h>

namespace {

void after(int ms, std::function<void()> step)
{
    QTimer::singleShot(ms, qApp, std::move(step));
}

// Runs the step once both panes have loaded their first pages (or failed
// to): the program then runs with both pages and their renderers, however
// long a busy machine takes to get there.
void onceBothPagesLoaded(const frmWeb &window, std::function<void()> step)
{
    auto waiting = std::make_shared<int>(2);
    for (BrowserPane *pane : {window.web(), window.web2()}) {
        QObject::connect(
            pane, &BrowserPane::DocumentComplete, qApp,
            [waiting, step] {
                if (--*waiting == 0)
                    step();
            },
            Qt::SingleShotConnection);
    }
}

// Runs the step once the main window is deleted, not only closed; should it
// stay, after half a minute, so that the report says so instead of hanging.
void onceGone(const QPointer<frmWeb> &window, std::function<void()> step)
{
    auto ran = std::make_shared<bool>(false);
    auto once = [ran, step] {
        if (!std::exchange(*ran, true))
            step();
    };
    if (window)
        QObject::connect(window, &QObject::destroyed, qApp, [once] { after(0, once); });
    else
        after(0, once);
    after(30000, once);
}

// "signal-at STEP": SIGTERM to itself at that step of start-up, as the
// program marks it (QT_LOGGING_RULES="tarnwick.startup.info=true"); "first
// events" is where start-up first lets events run, before the event loop.
QString signalStep;
QtMessageHandler nextHandler = nullptr;

void signalAtStep(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    nextHandler(type, context, message);
    if (!signalStep.isEmpty() && qstrcmp(context.category, "tarnwick.startup") == 0
        && message.endsWith(QLatin1String("  ") + signalStep)) {
        signalStep.clear();
        ::raise(SIGTERM);
    }
}
// Prints the tab that the user sees, with whether the auction pane shows,
// when the window is first shown and each time it becomes the active window
// or stops being it.
class TabReporter : public QObject
{
public:
    explicit TabReporter(frmWeb &window) : QObject(&window), m_window(window)
    {
        report("shown");
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::WindowActivate)
            report("activated");
        if (watched == &m_window && event->type() == QEvent::WindowDeactivate)
            report("deactivated");
        return false;
    }

private:
    void report(const char *when) const
    {
        std::printf("%s: tab=%d auction-pane=%d\n", when, m_window.tabStrip()->SelectedItem(),
                    m_window.web()->widget()->isVisible() ? 1 : 0);
        std::fflush(stdout);
    }

    frmWeb &m_window;
};

} // namespace

int main(int argc, char *argv[])
{
    chooseGraphics();
    QApplication app(argc, argv);
    const QString scenario = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The scenario's own arguments; the program's command line follows them.
    qsizetype programArguments = 2;

    if (scenario == QLatin1String("signal-at") && argc > 2) {
        programArguments = 3;
        signalStep = QString::fromLocal8Bit(argv[2]);
        nextHandler = qInstallMessageHandler(signalAtStep);
        QTimer::singleShot(0, qApp, [] { startupMark("first events"); });
    }

    ProgramHooks hooks;
    hooks.started = [scenario](frmWeb &window, Form1 &passwordForm, setHomepageForm &homepageForm) {
        QPointer<frmWeb> main(&window);
        Form1 *password = &passwordForm;
        setHomepageForm *homepage = &homepageForm;
        // The main window counts while it exists at all: closed, it must be
        // gone, its pages with it, even while a dialog keeps the program up.
        auto state = [=](const char *when) {
            std::printf("%s: main=%d password=%d homepage=%d\n", when, main ? 1 : 0,
                        password->isOpen() ? 1 : 0, homepage->isOpen() ? 1 : 0);
            std::fflush(stdout);
        };
        auto exitCommand = [=] {
            if (main)
                main->findChild<QAction *>(QStringLiteral("mnuExit"))->trigger();
        };

        if (scenario == QLatin1String("signal-at")) {
            state("main window made");
        } else if (scenario == QLatin1String("report-dumpable")) {
            after(0, [=] {
                std::printf("dumpable=%d\n", ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
                std::fflush(stdout);
                exitCommand();
            });
        } else if (scenario == QLatin1String("save-password")) {
            // The user stores new credentials; then what the dialog shows.
            after(0, [=] {
                password->show();
                QWidget *dialog = password->window();
                dialog->findChild<QLineEdit *>(QStringLiteral("userTxt"))->setText(QStringLiteral("jo"));
                dialog->findChild<QLineEdit *>(QStringLiteral("passTxt"))->setText(QStringLiteral("a new one"));
                dialog->findChild<QPushButton *>(QStringLiteral("save"))->click();
                // A closed window is deleted only later.
                const QWidget *stillOpen = password->window() && password->window()->isVisible() ? password->window()
                                                                                                : nullptr;
                const auto *box =
                    stillOpen ? stillOpen->findChild<QMessageBox *>(QLatin1String(kFailureMessageName)) : nullptr;
                std::printf("after save: password=%d failure=%s\n", stillOpen ? 1 : 0,
                            box ? qPrintable(box->text()) : "");
                std::fflush(stdout);
                exitCommand();
            });
        } else if (scenario == QLatin1String("exit-at-once")) {
            after(0, exitCommand);
        } else if (scenario == QLatin1String("exit")) {
            onceBothPagesLoaded(window, exitCommand);
        } else if (scenario == QLatin1String("exit-with-password")) {
            password->show();
            onceBothPagesLoaded(window, exitCommand);
        } else if (scenario == QLatin1String("exit-with-homepage")) {
            homepage->show();
            onceBothPagesLoaded(window, [=] {
                exitCommand();
                onceGone(main, [=] {
                    state("after exit");
                    homepage->close();
                });
            });
        } else if (scenario == QLatin1String("dialogs-open")) {
            // Both dialogs stay open until something else ends the program.
            password->show();
            homepage->show();
        } else if (scenario == QLatin1String("report-tabs")) {
            new TabReporter(window);
        } else if (scenario == QLatin1String("close-box-with-password")) {
            password->show();
            onceBothPagesLoaded(window, [=] {
                if (main)
                    main->close();
                onceGone(main, [=] {
                    state("after close");
                    password->close();
                });
            });
        }
    };
    // What follows the scenario is the program's own command line.
    const CommandLine commandLine(QStringList{QStringLiteral("program_probe")} + app.arguments().mid(programArguments));
    if (const std::optional<int> exitCode = commandLine.answer())
        return *exitCode;
    return runProgram(app, commandLine.address(), hooks);
}
