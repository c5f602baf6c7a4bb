// The statistics window "统计": sessions, amounts due and received by
// computer (icon 0), by settlement mode and by operator (icon 2) and in total
// (icon 1), with separator rows between the groups; "打印(&P)" opens the
// print preview of the printout, "关闭(&C)" closes.
//
// Controls (TfrmErns.ui): ListView1, btnPrint, btnClose.
#pragma once

#include "server/records/StatisticsSheet.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmErns;
}

namespace brenvik {

class Clock;
class TPrintService;

class TfrmErns : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmErns(const Clock& clock, QWidget* parent = nullptr);
    ~TfrmErns() override;

    // Fills the list; the sheet keeps what the printout needs.
    void setStatistics(StatisticsSheet sheet);
    const StatisticsSheet& sheet() const { return m_sheet; }
    TPrintService& printService() { return *m_print; }
    // The text of a cell of the list (column 0 the caption).
    QString cellText(int row, int column) const;
    int rowCount() const;

    void printClick();

private:
    void drawPage(QPainter* painter, int page);
    void countPages();

    const Clock& m_clock;
    std::unique_ptr<Ui::TfrmErns> ui;
    std::unique_ptr<TPrintService> m_print;
    StatisticsSheet m_sheet;
};

} // namespace brenvik
