/*
 * Works out the page layout of member barcodes and the printed module width from printer pixel
 * sizes.
 */
#include "server/members/BarcodeSheet.h"

#include <algorithm>

namespace brenvik {

namespace {

// 0.25 mm in hundredths of a millimetre, and an inch.
constexpr int MinModule = 25;
constexpr int Inch = 2540;

} // namespace

BarcodeSheet::BarcodeSheet(int pageHeight, int spacing, int pictureHeight)
    : m_step(std::max({spacing, pictureHeight + Top, 1}))
    , m_perPage(std::max(pageHeight / m_step, 1))
{}

int BarcodeSheet::pageCount(int rows) const
{
    return rows <= 0 ? 0 : (rows + m_perPage - 1) / m_perPage;
}

int BarcodeSheet::rowsOn(int page, int rows) const
{
    return std::clamp(rows - firstRow(page), 0, m_perPage);
}

int BarcodeSheet::moduleScale(int printRate, int dotsPerInch)
{
    // Rounds 0.25 mm up to whole pixels: at 1200 dpi, (30000 + 2539) / 2540 gives 12.
    const int readable = (std::max(dotsPerInch, 0) * MinModule + Inch - 1) / Inch;
    return std::max({printRate, readable, 1});
}

} // namespace brenvik
