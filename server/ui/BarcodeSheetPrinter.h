// Prints member card barcodes (see BarcodeSheet.h for the arithmetic): a list
// one under the other, page after page, or one barcode alone. Each page is
// drawn straight into the printer's painter with the look of a barcode
// control, one card number after the other; only the page being drawn is
// held. A module is PrintRate device pixels, and never less than 0.25 mm.
#pragma once

#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

namespace brenvik {

class THUBarcode39;

class BarcodeSheetPrinter
{
public:
    enum class Outcome
    {
        Printed,
        NotStarted, // the printer could not start: nothing was printed
        Failed,     // the printer stopped before the end
    };

    // What to print: every card of the list, spacing device pixels apart
    // (see BarcodeSheet), or the first card alone at (100, 100).
    struct Job
    {
        QStringList cards;
        int spacing = 0;
        bool list = true;
    };

    static Outcome print(QPrinter& printer, const THUBarcode39& look, const Job& job);
    static Outcome printList(QPrinter& printer, const THUBarcode39& look, const QStringList& cards, int spacing)
    {
        return print(printer, look, {cards, spacing, true});
    }
    static Outcome printOne(QPrinter& printer, const THUBarcode39& look, const QString& card)
    {
        return print(printer, look, {{card}, 0, false});
    }
    // The pages of a job on that printer (0 for no cards).
    static int pageCount(const QPrinter& printer, const THUBarcode39& look, const Job& job);
    // Draws one page (from 1) on a surface mapped to the printer's page.
    static void drawPage(QPainter& painter, const QPrinter& printer, const THUBarcode39& look, const Job& job,
                         int page);
    // Device pixels per module on that printer for the look's PrintRate.
    static int moduleScale(const QPrinter& printer, const THUBarcode39& look);
};

} // namespace brenvik
