// Printing the member card barcodes of a whole card file to PDF: 1,000 cards
// with the dialog's look (bar height 2, the text under the bars, spacing
// 260) on a 600 dpi Letter page without margins (6,600 pixels high: the
// barcodes of one page are what the printer holds) and on a 1200 dpi A4
// page. Each page is drawn straight into the printer's painter; "pages" is
// what the list took, "maxrss_MiB" the process's peak resident memory.
#include "server/members/BarcodeSheet.h"
#include "server/ui/BarcodeSheetPrinter.h"
#include "server/ui/THUBarcode39.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace brenvik;

namespace {

QStringList cardNumbers(int count)
{
    QStringList cards;
    cards.reserve(count);
    for (int i = 0; i < count; ++i) {
        cards.append(QStringLiteral("VK%1").arg(20260000 + i));
    }
    return cards;
}

double maxRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_PrintCardFile(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int dpi = static_cast<int>(state.range(1));
    const QStringList cards = cardNumbers(count);
    QTemporaryDir dir;
    THUBarcode39 look;
    look.setBarcodeHeight(2);

    int pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(dir.path()).filePath(QStringLiteral("cards.pdf")));
        printer.setResolution(dpi);
        if (dpi == 600) {
            printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
        } else {
            printer.setPageSize(QPageSize(QPageSize::A4));
        }
        const auto outcome = BarcodeSheetPrinter::printList(printer, look, cards, BarcodeSheet::DefaultSpacing);
        if (outcome != BarcodeSheetPrinter::Outcome::Printed) {
            state.SkipWithError("the PDF printer did not print");
            break;
        }
        const int scale = BarcodeSheetPrinter::moduleScale(printer, look);
        const BarcodeSheet sheet(static_cast<int>(printer.pageRect(QPrinter::DevicePixel).height()),
                                 BarcodeSheet::DefaultSpacing, look.pictureSize(QString(), scale).height());
        pages = sheet.pageCount(count);
        bytes = QFileInfo(printer.outputFileName()).size();
    }
    state.counters["pages"] = pages;
    state.counters["pdf_KiB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["maxrss_MiB"] = maxRssMiB();
}
BENCHMARK(BM_PrintCardFile)->Args({1'000, 600})->Args({1'000, 1200})->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
