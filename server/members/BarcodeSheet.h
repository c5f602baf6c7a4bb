// Member card barcodes on paper: how many go on a page, how many pages a list
// takes, where each barcode goes, and how wide a printed module is. Lengths
// are device pixels of the printer.
//
// The barcodes of a list go one under the other at x = 100, the first at
// y = 10, each the spacing below the one before; a barcode taller than the
// spacing moves the next one down instead of covering it (the step is at
// least the picture's height + 10, so the last one still fits on the page).
// A page takes page height ÷ step barcodes, rounded down, and at least one;
// the spacing is at least 1. The list takes rows ÷ per page pages, rounded up.
//
// A printed module is PrintRate device pixels, but never less than 0.25 mm:
// on a 1200 dpi printer one pixel is 0.02 mm, which no reader resolves.
#pragma once

namespace brenvik {

class BarcodeSheet
{
public:
    static constexpr int DefaultSpacing = 260;
    static constexpr int Left = 100;
    static constexpr int Top = 10;
    // Where the barcode of the selected member alone goes (x and y).
    static constexpr int SingleAt = 100;

    BarcodeSheet(int pageHeight, int spacing, int pictureHeight);

    // From one barcode's top to the next one's.
    int step() const { return m_step; }
    int perPage() const { return m_perPage; }
    int pageCount(int rows) const;
    // The row (from 0) that page (from 0) starts with, and how many it takes.
    int firstRow(int page) const { return page * m_perPage; }
    int rowsOn(int page, int rows) const;
    // The top of the barcode at index (from 0) on its page.
    int y(int indexOnPage) const { return Top + indexOnPage * m_step; }

    // Device pixels per module on a printer of that resolution (dots per
    // inch) for the print scale chosen (1 to 5).
    static int moduleScale(int printRate, int dotsPerInch);

private:
    int m_step = 1;
    int m_perPage = 1;
};

} // namespace brenvik
