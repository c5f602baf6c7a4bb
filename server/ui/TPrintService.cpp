/*
 * Holds the printer and the page count, prints page by page and keeps at most one preview window.
 * Printing and the preview both go through drawPage, which only emits OnDraw, so the connected
 * handler draws each page on paper or on the preview panel alike. m_form is a QPointer, so after
 * the preview closes and deletes itself it reads null, and Preview builds a new one. Changes to
 * the page count and the printer dialogs call redraw on any open preview.
 */
#include "server/ui/TPrintService.h"

#include "server/ui/TPreviewForm.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace brenvik {

TPrintService::TPrintService(QObject* parent)
    : QObject(parent)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{}

TPrintService::~TPrintService()
{
    // Deletes a preview that is still open; once the form has deleted itself, the pointer is null
    // and this does nothing.
    delete m_form.data();
}

TPreviewForm* TPrintService::previewForm() const
{
    return m_form.data();
}

void TPrintService::setPageCount(int count)
{
    // A count of 0 or less becomes 1, which keeps the clamp ranges in Print and in
    // TPreviewForm::showPage valid.
    m_pageCount = std::max(1, count);
    if (m_form) {
        m_form->redraw();
    }
}

int TPrintService::resolution() const
{
    return m_printer->resolution();
}

QSize TPrintService::pageSize() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).size();
}

int TPrintService::fontPixels(int points) const
{
    // Converts points to dots: 10 points at 600 dpi gives 6000/72 = 83 in integer division, and
    // the result is never below 1.
    return std::max(1, points * resolution() / 72);
}

void TPrintService::Preview(QWidget* parent)
{
    // An open preview is brought back and raised, never duplicated.
    if (m_form) {
        if (m_form->isMinimized()) {
            m_form->showNormal();
        }
        m_form->raise();
        m_form->activateWindow();
        return;
    }
    m_form = new TPreviewForm(*this, parent);
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    m_form->setWindowTitle(m_caption);
    connect(m_form, &TPreviewForm::closed, this, &TPrintService::OnPreviewClose);
    // Emitted after the form is connected but before it is shown.
    Q_EMIT OnPreviewOpen();
    m_form->show();
}

TPrintService::Outcome TPrintService::Print()
{
    return Print(1, m_pageCount);
}

TPrintService::Outcome TPrintService::Print(int firstPage, int lastPage)
{
    // Print(0, 9) with 3 pages prints 1 to 3, and Print(3, 1) prints only page 3, because the last
    // page is clamped to at least the first.
    firstPage = std::clamp(firstPage, 1, m_pageCount);
    lastPage = std::clamp(lastPage, firstPage, m_pageCount);
    // OnPrint fires even when the painter then fails to start.
    Q_EMIT OnPrint();
    QPainter painter;
    if (!painter.begin(m_printer.get())) {
        return Outcome::NotStarted;
    }
    for (int page = firstPage; page <= lastPage; ++page) {
        if (page > firstPage && !m_printer->newPage()) {
            painter.end();
            return Outcome::Failed;
        }
        // Saving and restoring keeps one page's painter state from carrying into the next page.
        painter.save();
        drawPage(painter, page);
        painter.restore();
    }
    return painter.end() ? Outcome::Printed : Outcome::Failed;
}

void TPrintService::PrintDialog(QWidget* parent)
{
    QPrintDialog dialog(m_printer.get(), parent);
    dialog.setMinMax(1, m_pageCount);
    dialog.setFromTo(1, m_pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() == QDialog::Accepted) {
        // Anything other than a chosen page range with a positive first page prints every page.
        const bool range = m_printer->printRange() == QPrinter::PageRange && m_printer->fromPage() > 0;
        if (range) {
            Print(m_printer->fromPage(), m_printer->toPage());
        } else {
            Print();
        }
    }
    // Runs whether the dialog was accepted or cancelled.
    setupChanged();
}

void TPrintService::PrinterSetup(QWidget* parent)
{
    QPageSetupDialog dialog(m_printer.get(), parent);
    dialog.exec();
    setupChanged();
}

void TPrintService::setupChanged()
{
    if (m_form) {
        m_form->redraw();
    }
    Q_EMIT OnPrinterSetupChange();
}

void TPrintService::drawPage(QPainter& painter, int page)
{
    Q_EMIT OnDraw(&painter, page);
}

} // namespace brenvik
