#include "app/program.h"

#include "app/coredumps.h"
#include "app/singleinstance.h"
#include "app/terminationsignals.h"
#include "app/warmup.h"
#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "settings/logging.h"
#include "settings/settingsfolder.h"
#include "settings/textfilestore.h"
#include "shell/frmweb.h"
#include "shell/pane/browserprofile.h"
#include "shell/pane/webenginepane.h"
#include "shell/window/startuptrace.h"
#include "ui/deferredicons.h"
#include "ui/imagelist.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

void chooseGraphics()
{
    settleEngineEnvironment();
    SingleInstance::takeLaunchersToken();
    // Without a GPU render node, OpenGL would be Mesa's software renderer:
    // loading it costs a third of the start-up time and of the memory, and it
    // draws no faster than Qt's own software renderer. A user's own choice of
    // back end stands.
    const QStringList renderNodes =
        QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System);
    if (!renderNodes.isEmpty())
        return;
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && !qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

int runProgram(QApplication &app, const QUrl &address, const ProgramHooks &hooks)
{
    keepSecretsOutOfCoreDumps();
    // Qt WebEngine describes its graphics set-up at every start; users need not see it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    QApplication::setWindowIcon(programIcon());

    // A copy runs already: it gets the address and this start ends, before
    // anything here is read or written.
    SingleInstance instance(SingleInstance::defaultRuntimeFolder());
    if (const std::optional<int> ended = becomeTheRunningCopy(instance, address))
        return *ended;
    startupMark("no other copy running");
    const StartupWarmUp warmUp;
    deferSeldomShownIcons();

    const FixedValues values = FixedValues::fromEnvironment();
    const QString programFolder = settingsFolder(QCoreApplication::applicationDirPath());
    if (const Status removed = removeStaleTemporaries(programFolder, QDateTime::currentDateTime()); !removed)
        qCWarning(lcSettings).noquote() << removed.failure().message();
    startupMark("settings and leftovers checked");

    // A logout, Ctrl+C or kill ends the program as File > Exit does, and the
    // profile is written on the way out as always. A dialog that Exit leaves
    // open does not keep a program asked to end running. Watched until the
    // profile is gone, so that a second signal cannot cut its writing short.
    QPointer<frmWeb> window;
    TerminationSignals terminationSignals([&window](int) {
        if (window)
            window->mnuExit_Click();
        QCoreApplication::exit(0);
    });

    // Declared in this order so that they go in reverse: the windows and
    // their pages first, the browser profile after them.
    BrowserProfile profile(BrowserProfile::defaultStorageRoot());
    startupMark("browser profile made");
    profile.protectService(values.serviceRoot);
    startupMark("service's cookies protected");
    Form1 passwordForm(programFolder, values);
    setHomepageForm homepageForm(programFolder);
    startupMark("dialogs made");
    // Asked to end before there is a window: nothing to close yet.
    if (terminationSignals.received())
        return 0;

    auto makeWindow = [&] {
        window = new frmWeb(ShellContext{programFolder, values, QCoreApplication::applicationDirPath()},
                            WebEnginePane::factory(profile.profile()), passwordForm, homepageForm);
        // Closing the main window frees its pages at once, even while a
        // dialog keeps the program running.
        window->setAttribute(Qt::WA_DeleteOnClose);
    };
    makeWindow();
    if (!address.isEmpty())
        window->openHandedOverAddress(address);
    // Closed (it may yet wait for its deletion) while a dialog keeps the
    // program running: a later start gets a new one.
    receiveLaterStarts(instance, [&]() -> frmWeb * {
        if (!window || !window->isVisible()) {
            makeWindow();
            window->show();
            if (hooks.started)
                hooks.started(*window, passwordForm, homepageForm);
        }
        return window;
    });
    startupMark("main window made");
    window->show();
    startupMark("main window shown");
    showProfileNotice(window, profile.fallbackNotice());
    if (startupLog().isInfoEnabled())
        QTimer::singleShot(0, [] { startupMark("event loop running"); });
    if (hooks.started)
        hooks.started(*window, passwordForm, homepageForm);

    terminationSignals.deliverFromNow();
    const int exitCode = app.exec();
    delete window.data();
    return exitCode;
}
