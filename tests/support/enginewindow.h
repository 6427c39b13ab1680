#pragma once

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "settings/fixedvalues.h"
#include "shell/frmweb.h"
#include "shell/pane/browserprofile.h"
#include "shell/pane/webenginepane.h"
#include "support/httpserver.h"

#include <QTemporaryDir>

#include <memory>

// The whole window on real engine panes, for the test programs that drive
// Qt WebEngine: one browser profile for the run, and for each test a program
// folder, a loopback server and the dialogs of its own. A test class derives
// from it and calls these from its own initTestCase, init, cleanup and
// cleanupTestCase.
class EngineWindowFixture
{
protected:
    void makeProfile();
    // False when the server cannot listen.
    [[nodiscard]] bool makeFolderAndServer();
    void dropWindowAndServer();
    void dropProfile();

    // Builds the window (running its start-up) and shows it.
    void showWindow();
    WebEnginePane *auctionPane() const { return static_cast<WebEnginePane *>(m_window->web()); }
    WebEnginePane *servicePane() const { return static_cast<WebEnginePane *>(m_window->web2()); }
    // Types the address into the address box and presses Enter, as a user does.
    void openInAuctionPane(const QString &address);

    QTemporaryDir m_storage;
    std::unique_ptr<BrowserProfile> m_profile;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<HttpServer> m_server;
    FixedValues m_values;
    std::unique_ptr<Form1> m_passwordForm;
    std::unique_ptr<setHomepageForm> m_homepageForm;
    std::unique_ptr<frmWeb> m_window;
};
