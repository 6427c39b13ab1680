#pragma once

#include <QObject>
#include <QString>

class QWebEnginePage;

// Tells when a frame inside the page navigates and when it has loaded, which
// the engine reports for the main frame only; and when a new document of the
// page itself has arrived, which the engine reports only once it has loaded
// or when its address differs. A script of ours runs in every frame, in a
// world of its own that the page cannot see, and reports through the
// console, marked with a token the page does not know.
class FrameReporter final : public QObject
{
    Q_OBJECT

public:
    // Adds the script to the page's own.
    explicit FrameReporter(QWebEnginePage *page);

    // Hand it each console message of the page: true for the reporter's own,
    // which it has then reported, false for the page's.
    bool take(const QString &message);

Q_SIGNALS:
    void frameArrived();
    void frameCompleted();
    void pageArrived();

private:
    const QString m_token;
};
