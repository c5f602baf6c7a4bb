// Prints member card barcodes (see BarcodeSheet.h for the arithmetic): a list
// one under the other, page after page, or one barcode alone. Each page is
// drawn straight into the printer's painter with the look of a barcode
// control, one card number after the other; only the page being drawn is
// held. A module is PrintRate device pixels, and never less than 0.25 mm.
#pragma once

#include <QString>
#include <QStringList>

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

    // Every card of the list, spacing device pixels apart (see BarcodeSheet).
    static Outcome printList(QPrinter& printer, const THUBarcode39& look, const QStringList& cards, int spacing);
    // One card at (100, 100).
    static Outcome printOne(QPrinter& printer, const THUBarcode39& look, const QString& card);
    // Device pixels per module on that printer for the look's PrintRate.
    static int moduleScale(const QPrinter& printer, const THUBarcode39& look);
};

} // namespace brenvik
