/*
 * Shows a statistics sheet as a list and prints it through a TPrintService. setStatistics turns
 * each line into a row and counts the pages; printClick stamps the print time, counts again and
 * opens the preview, which asks drawPage for each page. countPages and drawPage split the sheet
 * with the same font, so the page count matches what is drawn.
 */
#include "server/ui/TfrmErns.h"

#include "common/Clock.h"
#include "server/ui/TPrintService.h"
#include "ui_TfrmErns.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>

namespace brenvik {

namespace {

QFont printFont(const TPrintService& service)
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("serif")});
    // The pixel size comes from the print service for a 14 pixel font.
    font.setPixelSize(service.fontPixels(14));
    // Plain glyphs: a printout to PDF keeps its text searchable.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Separator lines get no icon.
QIcon iconOf(StatisticsLine::Kind kind, const QStyle& style)
{
    switch (kind) {
    case StatisticsLine::Kind::Computer:
        return style.standardIcon(QStyle::SP_ComputerIcon);
    case StatisticsLine::Kind::Group:
        return style.standardIcon(QStyle::SP_FileDialogDetailedView);
    case StatisticsLine::Kind::Total:
        return style.standardIcon(QStyle::SP_DialogApplyButton);
    case StatisticsLine::Kind::Separator:
        break;
    }
    return {};
}

} // namespace

TfrmErns::TfrmErns(const Clock& clock, QWidget* parent)
    : QDialog(parent)
    , m_clock(clock)
    , ui(std::make_unique<Ui::TfrmErns>())
    , m_print(std::make_unique<TPrintService>())
{
    ui->setupUi(this);
    ui->ListView1->header()->resizeSection(4, 0); // "欠账" stays empty
    m_print->setPreviewerCaption(QStringLiteral("打印预览"));
    connect(m_print.get(), &TPrintService::OnDraw, this, &TfrmErns::drawPage);
    connect(m_print.get(), &TPrintService::OnPrinterSetupChange, this, &TfrmErns::countPages);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TfrmErns::printClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmErns::~TfrmErns() = default;

void TfrmErns::setStatistics(StatisticsSheet sheet)
{
    m_sheet = std::move(sheet);
    ui->ListView1->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(m_sheet.lines.size());
    for (const StatisticsLine& line : m_sheet.lines) {
        // A row holds the caption, then the line's cells, then one empty last column.
        auto* item = new QTreeWidgetItem(QStringList{line.caption} << line.cells << QString());
        item->setIcon(0, iconOf(line.kind, *style()));
        items.append(item);
    }
    ui->ListView1->addTopLevelItems(items);
    countPages();
}

QString TfrmErns::cellText(int row, int column) const
{
    const QTreeWidgetItem* item = ui->ListView1->topLevelItem(row);
    return item != nullptr ? item->text(column) : QString();
}

int TfrmErns::rowCount() const
{
    return ui->ListView1->topLevelItemCount();
}

void TfrmErns::printClick()
{
    m_sheet.printedAt = m_clock.now();
    countPages();
    m_print->Preview(this);
}

// Called again whenever the printer setup changes, because the page height decides how the sheet
// is split.
void TfrmErns::countPages()
{
    const QFontMetrics metrics(printFont(*m_print));
    m_print->setPageCount(static_cast<int>(m_sheet.pages(metrics.height(), m_print->pageSize().height()).size()));
}

void TfrmErns::drawPage(QPainter* painter, int page)
{
    painter->setFont(printFont(*m_print));
    painter->setPen(Qt::black);
    const QFontMetrics metrics(painter->font());
    const QList<QList<StatisticsSheet::Line>> pages = m_sheet.pages(metrics.height(), m_print->pageSize().height());
    // Pages are numbered from 1; a number out of range draws nothing.
    if (page < 1 || page > pages.size()) {
        return;
    }
    for (const StatisticsSheet::Line& line : pages.at(page - 1)) {
        painter->drawText(StatisticsSheet::X, line.y + metrics.ascent(), line.text);
    }
}

} // namespace brenvik
