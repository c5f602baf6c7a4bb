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

BarcodeSheetPrinter::Outcome BarcodeSheetPrinter::printList(QPrinter& printer, const THUBarcode39& look,
                                                            const QStringList& cards, int spacing)
{
    const int scale = moduleScale(printer, look);
    // Every picture of the look is as high, whatever its text.
    const int pictureHeight = look.pictureSize(QString(), scale).height();
    const auto pageHeight = static_cast<int>(printer.pageRect(QPrinter::DevicePixel).height());
    const BarcodeSheet sheet(pageHeight, spacing, pictureHeight);
    const auto rows = static_cast<int>(cards.size());
    const int pages = sheet.pageCount(rows);
    if (pages == 0) {
        return Outcome::Printed;
    }

    printer.setDocName(DocName);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return Outcome::NotStarted;
    }
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !printer.newPage()) {
            painter.end();
            return Outcome::Failed;
        }
        const int first = sheet.firstRow(page);
        const int count = sheet.rowsOn(page, rows);
        for (int i = 0; i < count; ++i) {
            look.render(painter, QPoint(BarcodeSheet::Left, sheet.y(i)), scale, cards.at(first + i));
        }
    }
    return painter.end() ? Outcome::Printed : Outcome::Failed;
}

BarcodeSheetPrinter::Outcome BarcodeSheetPrinter::printOne(QPrinter& printer, const THUBarcode39& look,
                                                           const QString& card)
{
    printer.setDocName(DocName);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return Outcome::NotStarted;
    }
    look.render(painter, QPoint(BarcodeSheet::SingleAt, BarcodeSheet::SingleAt), moduleScale(printer, look), card);
    return painter.end() ? Outcome::Printed : Outcome::Failed;
}

} // namespace brenvik
