/*
 * Lays member card barcodes out on printer pages through BarcodeSheet and draws them with a
 * THUBarcode39 look. pageCount and drawPage build the same sheet through sheetFor, from the page
 * height, the job's spacing and the picture height at one module scale. That way they agree on
 * which cards fall on which page. print opens one painter and walks those pages.
 */
#include "server/ui/BarcodeSheetPrinter.h"

#include "server/members/BarcodeSheet.h"
#include "server/ui/THUBarcode39.h"

#include <QPainter>
#include <QPrinter>

namespace brenvik {

namespace {

const QString DocName = QStringLiteral("条形码");

} // namespace

int BarcodeSheetPrinter::moduleScale(const QPrinter& printer, const THUBarcode39& look)
{
    return BarcodeSheet::moduleScale(look.printRate(), printer.resolution());
}

namespace {

// The sheet's geometry in device pixels: the height of the printer's page rectangle and the height
// of a barcode picture at the given module scale.
BarcodeSheet sheetFor(const QPrinter& printer, const THUBarcode39& look, int scale, int spacing)
{
    // Every picture of the look is as high, whatever its text.
    const int pictureHeight = look.pictureSize(QString(), scale).height();
    const auto pageHeight = static_cast<int>(printer.pageRect(QPrinter::DevicePixel).height());
    return {pageHeight, spacing, pictureHeight};
}

} // namespace

int BarcodeSheetPrinter::pageCount(const QPrinter& printer, const THUBarcode39& look, const Job& job)
{
    if (job.cards.isEmpty()) {
        return 0;
    }
    // A job with list off is always one page and shows only its first card.
    if (!job.list) {
        return 1;
    }
    return sheetFor(printer, look, moduleScale(printer, look), job.spacing)
        .pageCount(static_cast<int>(job.cards.size()));
}

void BarcodeSheetPrinter::drawPage(QPainter& painter, const QPrinter& printer, const THUBarcode39& look, const Job& job,
                                   int page)
{
    const int scale = moduleScale(printer, look);
    if (job.cards.isEmpty()) {
        return;
    }
    if (!job.list) {
        look.render(painter, QPoint(BarcodeSheet::SingleAt, BarcodeSheet::SingleAt), scale, job.cards.constFirst());
        return;
    }
    const BarcodeSheet sheet = sheetFor(printer, look, scale, job.spacing);
    // Pages come in counted from 1, while BarcodeSheet counts them from 0.
    const int first = sheet.firstRow(page - 1);
    const int count = sheet.rowsOn(page - 1, static_cast<int>(job.cards.size()));
    for (int i = 0; i < count; ++i) {
        look.render(painter, QPoint(BarcodeSheet::Left, sheet.y(i)), scale, job.cards.at(first + i));
    }
}

BarcodeSheetPrinter::Outcome BarcodeSheetPrinter::print(QPrinter& printer, const THUBarcode39& look, const Job& job)
{
    const int pages = pageCount(printer, look, job);
    // A job with no cards sends nothing to the printer and still counts as printed.
    if (pages == 0) {
        return Outcome::Printed;
    }
    printer.setDocName(DocName);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return Outcome::NotStarted;
    }
    for (int page = 1; page <= pages; ++page) {
        // Every page after the first needs a new page. If one cannot be started, the painter is
        // ended and the job stops there.
        if (page > 1 && !printer.newPage()) {
            painter.end();
            return Outcome::Failed;
        }
        drawPage(painter, printer, look, job, page);
    }
    // The job counts as printed only if the painter also ends without error.
    return painter.end() ? Outcome::Printed : Outcome::Failed;
}

} // namespace brenvik
