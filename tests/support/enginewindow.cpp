/*
 * Builds the engine fixture's parts in an order that matters: the profile is made once and
 * outlives every window, while each test's folder, server and both dialogs must exist before
 * showWindow, which hands them all to the window.
 */
#include "support/enginewindow.h"

#include "shell/window/addressbox.h"
#include "support/testvalues.h"

#include <QLineEdit>
#include <QtTest>

void EngineWindowFixture::makeProfile()
{
    m_profile = std::make_unique<BrowserProfile>(m_storage.path());
}

bool EngineWindowFixture::makeFolderAndServer()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<HttpServer>();
    // The auction home address lives on this test's own loopback server, so its pages load from
    // there.
    m_values = testValues(m_server->root(), m_server->url(QStringLiteral("/auction-home")));
    m_passwordForm = std::make_unique<Form1>(m_folder->path(), m_values);
    m_homepageForm = std::make_unique<setHomepageForm>(m_folder->path());
    // Folder and server are made either way; the result only says whether both of them work.
    return m_folder->isValid() && m_server->isListening();
}

void EngineWindowFixture::dropWindowAndServer()
{
    // The window goes first because it holds references to both dialogs; the dialogs in turn were
    // made on the folder.
    m_window.reset();
    m_homepageForm.reset();
    m_passwordForm.reset();
    m_server.reset();
    m_folder.reset();
}

void EngineWindowFixture::dropProfile()
{
    m_profile.reset();
}

void EngineWindowFixture::showWindow()
{
    // Both panes come from the run's profile, so makeProfile must have run before this.
    m_window = std::make_unique<frmWeb>(ShellContext{m_folder->path(), m_values, m_folder->path()},
                                        WebEnginePane::factory(m_profile->profile()), *m_passwordForm,
                                        *m_homepageForm);
    // The opener claims success for any document without opening it.
    m_window->setDocumentOpener([](const QString &) { return true; });
    m_window->show();
}

void EngineWindowFixture::openInAuctionPane(const QString &address)
{
    m_window->selectTab(2);
    QLineEdit *edit = m_window->urlbox()->lineEdit();
    // Clearing first keeps earlier text from joining the new address.
    edit->clear();
    m_window->urlbox()->setEditText(address);
    QTest::keyClick(edit, Qt::Key_Return);
}
