#include "shell/pane/pageprinter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineView>

#include <utility>

namespace {

constexpr int kResolutionDpi = 300;

void showPrintDialog(QPrinter *printer, QWidget *parent, std::function<void(bool)> done)
{
    auto *dialog = new QPrintDialog(printer, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, parent, [done](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}

} // namespace

PagePrinter::PagePrinter(QWebEngineView *view, QObject *parent)
    : QObject(parent), m_view(view), m_prompt(showPrintDialog)
{
    connect(view, &QWebEngineView::printFinished, this, [this](bool success) {
        m_printer.reset();
        Q_EMIT finished(success);
    });
}

PagePrinter::~PagePrinter() = default;

Status PagePrinter::print()
{
    if (m_printer)
        return Failure{tr("Could not print"), tr("a print is already under way")};
    // The engine prints a picture of the page. At a high-resolution
    // printer's 1200 dpi, one page is half a gigabyte and many seconds of
    // work (tens of seconds on a busy machine); 300 dpi prints text sharply.
    m_printer = std::make_unique<QPrinter>();
    m_printer->setResolution(kResolutionDpi);
    QPointer<PagePrinter> self(this);
    m_prompt(m_printer.get(), m_view, [self](bool accepted) {
        if (!self || !self->m_printer)
            return;
        if (accepted)
            self->m_view->print(self->m_printer.get());
        else
            self->m_printer.reset();
    });
    return {};
}

void PagePrinter::setPrompt(Prompt prompt)
{
    m_prompt = std::move(prompt);
}
