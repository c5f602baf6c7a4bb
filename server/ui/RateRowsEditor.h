// The price rows of the settings dialog, over the controls of its form: the
// day cut at the hours `cbTime1` and `cbTime2` into up to three periods,
// each with four prices per hour (internet, member internet, game, member
// game). Row 1 is always shown; a non-zero `cbTime1` shows row 2, a
// non-zero `cbTime2` row 3.
#pragma once

#include "server/settings/RateTable.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace Ui {
class TfrmSet;
}

namespace brenvik {

class RateRowsEditor : public QObject
{
    Q_OBJECT

public:
    explicit RateRowsEditor(const Ui::TfrmSet& form, QObject* parent = nullptr);

    // Shows the table as stored (RateTable::toRows()).
    void setRows(const RateTable::Rows& rows);

    int hour1() const;
    int hour2() const;
    bool rowShown(int row) const; // row 0 to 2

    struct PriceField
    {
        QLineEdit* edit = nullptr;
        QString name; // for messages, e.g. "从0点到8点的上网价"
    };
    // The price fields of the rows shown, row by row.
    QList<PriceField> shownPriceFields() const;

    // The rows as the operator left them; prices of hidden rows are 0. Every
    // field of shownPriceFields() must hold an amount.
    RateTable::Rows rows() const;

private:
    struct Row
    {
        QLabel* label = nullptr;
        std::array<QLineEdit*, 4> prices{};
        QList<QWidget*> widgets; // everything hidden with the row
    };

    void cbTime1Change();
    void cbTime2Change();
    void updateRows();
    QString periodName(int row) const;

    QComboBox* m_time1 = nullptr;
    QComboBox* m_time2 = nullptr;
    std::array<Row, 3> m_rows;
};

} // namespace brenvik
