#pragma once

#include "core/result.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QPrinter;
class QWebEngineView;
class QWidget;

// Prints the view's page after the print dialog, one print at a time;
// nothing when the user declines.
class PagePrinter final : public QObject
{
    Q_OBJECT

public:
    // Shows the print dialog for the printer and calls done(true) once the
    // user accepts it, done(false) if not. Tests replace it.
    using Prompt = std::function<void(QPrinter *printer, QWidget *parent, std::function<void(bool)> done)>;

    PagePrinter(QWebEngineView *view, QObject *parent);
    ~PagePrinter() override;

    // Shows the print dialog; the printing follows once the user accepts.
    Status print();
    void setPrompt(Prompt prompt);

Q_SIGNALS:
    void finished(bool success);

private:
    QPointer<QWebEngineView> m_view;
    Prompt m_prompt;
    std::unique_ptr<QPrinter> m_printer; // the print under way
};
