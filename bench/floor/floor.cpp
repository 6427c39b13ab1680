// The engine's floor: the least a program can be that does what Tarnwick
// does at start. One window, two web views on one persistent profile, the
// same software-renderer choice, both start pages loaded and the sign-in
// form posted at once. The bench compares the program with it.
//
//   tarnwick-floor SERVICE_START AUCTION_START SIGN_IN_ADDRESS FORM_BODY

// The program's own trace, so that the bench can set the two starts side by
// side: the same lines, under the same names where the step is the same.
#include "shell/window/startuptrace.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QQuickWindow>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char *argv[])
{
    startupMark("main");
    if (argc != 5) {
        std::fprintf(stderr, "usage: tarnwick-floor SERVICE_START AUCTION_START SIGN_IN_ADDRESS FORM_BODY\n");
        return 2;
    }
    // As the program does: Qt's own software renderer where there is no GPU.
    if (QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty()) {
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && !qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-floor"));
    startupMark("application object made");

    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QWebEngineProfile profile(QStringLiteral("floor"));
    profile.setPersistentStoragePath(QDir(root).filePath(QStringLiteral("profile")));
    profile.setCachePath(QDir(root).filePath(QStringLiteral("cache")));
    profile.setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    startupMark("browser profile made");

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    auto *stack = new QStackedWidget(&window);
    auto *service = new QWebEngineView(stack);
    auto *auction = new QWebEngineView(stack);
    service->setPage(new QWebEnginePage(&profile, service));
    auction->setPage(new QWebEnginePage(&profile, auction));
    stack->addWidget(service);
    stack->addWidget(auction);
    window.setCentralWidget(stack);
    window.resize(785, 680);
    startupMark("main window's controls made");

    service->load(QUrl(QString::fromLocal8Bit(argv[1])));
    auction->load(QUrl(QString::fromLocal8Bit(argv[2])));
    QWebEngineHttpRequest signIn(QUrl(QString::fromLocal8Bit(argv[3])), QWebEngineHttpRequest::Post);
    signIn.setHeader("Content-Type", "application/x-www-form-urlencoded");
    signIn.setPostData(QByteArray(argv[4]));
    service->load(signIn);
    startupMark("start-up steps done (sign-in sent when stored)");

    window.show();
    startupMark("main window shown");
    QTimer::singleShot(0, [] { startupMark("event loop running"); });
    const int status = app.exec();
    delete service;
    delete auction;
    return status;
}
