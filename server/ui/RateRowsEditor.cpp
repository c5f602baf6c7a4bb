/*
 * Binds the two hour boxes and the three price rows of the settings form into one editor. The
 * constructor fills both boxes with hours 0 to 23, so a box's index is its hour, and gathers each
 * row's label and price edits into the list that updateRows() hides or shows together. setRows()
 * loads a stored table, rows() reads it back and shownPriceFields() names the visible edits for
 * messages; all three follow rowShown(), which depends only on the two current hours. Changing the
 * first hour resets the second, and a second hour set before the first is moved past it.
 */
#include "server/ui/RateRowsEditor.h"

#include "ui_TfrmSet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace brenvik {

namespace {

// The four prices of a row, as columns: their heading names them in messages.
constexpr std::array<const char16_t*, 4> PriceHeadings = {u"上网价", u"会员上网价", u"普通价", u"会员普通价"};

// Formats an hour for the period names, e.g. 8 gives "8点".
QString hourText(int hour)
{
    return QString::number(hour) + QStringLiteral("点");
}

} // namespace

// The row initialiser seeds each row's widget list with the hour cell beside it; row 3 starts
// empty, and the constructor then appends the label and the four edits.
RateRowsEditor::RateRowsEditor(const Ui::TfrmSet& form, QObject* parent)
    : QObject(parent)
    , m_time1(form.cbTime1)
    , m_time2(form.cbTime2)
    , m_rows{{
          {form.lblRow1, {form.edtfee1, form.edtfeem1, form.edtGame1, form.edtfree1}, {form.cellTime1}},
          {form.lblRow2, {form.edtfee2, form.edtfeem2, form.edtGame2, form.edtfree2}, {form.cellTime2}},
          {form.lblRow3, {form.edtfee3, form.edtfeem3, form.edtGame3, form.edtfree3}, {}},
      }}
{
    // Index i holds hour i, so hour1() and hour2() can read currentIndex() directly.
    for (QComboBox* box : {m_time1, m_time2}) {
        for (int hour = 0; hour < 24; ++hour) {
            box->addItem(QString::number(hour));
        }
    }
    // Digits and one decimal point.
    const auto* amount = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), this);
    // One validator, owned by this object, is shared by all twelve price edits.
    for (Row& row : m_rows) {
        row.widgets.append(row.label);
        for (QLineEdit* edit : row.prices) {
            edit->setValidator(amount);
            row.widgets.append(edit);
        }
    }
    // Row 1 always starts at 0, so its label is set once here; updateRows() rewrites only the
    // labels of rows 2 and 3.
    m_rows[0].label->setText(QStringLiteral("从0点到"));

    connect(m_time1, &QComboBox::currentIndexChanged, this, &RateRowsEditor::cbTime1Change);
    connect(m_time2, &QComboBox::currentIndexChanged, this, &RateRowsEditor::cbTime2Change);
    updateRows();
}

void RateRowsEditor::setRows(const RateTable::Rows& rows)
{
    // Hour 1 must be set before hour 2, because a change of m_time1 fires cbTime1Change(), which
    // resets m_time2 to 0. qBound keeps a stored hour such as 30 from selecting no item; it
    // becomes 23.
    m_time1->setCurrentIndex(qBound(0, rows.hour1, 23));
    // When rows.row2Visible() is false the second box is left at 0 instead of the stored hour,
    // which keeps row 3 hidden.
    m_time2->setCurrentIndex(rows.row2Visible() ? qBound(0, rows.hour2, 23) : 0);
    // Prices of all three rows are written, hidden ones too, so a row shows its stored values if
    // the operator brings it back.
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const RateTable::Row& prices = rows.rows[r];
        const std::array<Money, 4> values = {prices.net, prices.member, prices.game, prices.memberGame};
        for (size_t k = 0; k < values.size(); ++k) {
            m_rows[r].prices[k]->setText(values[k].toString());
        }
    }
    updateRows();
}

int RateRowsEditor::hour1() const
{
    return m_time1->currentIndex();
}

int RateRowsEditor::hour2() const
{
    return m_time2->currentIndex();
}

// As periodName() shows, a zero hour ends the period at the next day's 0点, so row 3 needs both
// hours non-zero.
bool RateRowsEditor::rowShown(int row) const
{
    switch (row) {
    case 0:
        return true;
    case 1:
        return hour1() != 0;
    case 2:
        return hour1() != 0 && hour2() != 0;
    default:
        return false;
    }
}

// E.g. with hour1 8, row 0 and column 0 give the name "从0点到8点的上网价".
QList<RateRowsEditor::PriceField> RateRowsEditor::shownPriceFields() const
{
    QList<PriceField> fields;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (!rowShown(static_cast<int>(r))) {
            continue;
        }
        for (size_t k = 0; k < PriceHeadings.size(); ++k) {
            fields.append({m_rows[r].prices[k], periodName(static_cast<int>(r)) + QStringLiteral("的") +
                                                    QString::fromUtf16(PriceHeadings[k])});
        }
    }
    return fields;
}

RateTable::Rows RateRowsEditor::rows() const
{
    RateTable::Rows rows;
    rows.hour1 = hour1();
    // A hidden row 3 stores hour2 as 0; prices of hidden rows keep the default of RateTable::Row.
    rows.hour2 = rowShown(2) ? hour2() : 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (!rowShown(static_cast<int>(r))) {
            continue;
        }
        const auto price = [this, r](size_t k) {
            // A text that Money::parse() rejects silently becomes Money().
            return Money::parse(m_rows[r].prices[k]->text()).value_or(Money());
        };
        rows.rows[r] = {price(0), price(1), price(2), price(3)};
    }
    return rows;
}

// Setting m_time2 may itself fire cbTime2Change(), which updates the rows; the call below covers
// the case where m_time2 was already 0 and no signal came.
void RateRowsEditor::cbTime1Change()
{
    // A new first boundary starts the second period afresh.
    m_time2->setCurrentIndex(0);
    updateRows();
}

void RateRowsEditor::cbTime2Change()
{
    const int first = hour1();
    const int second = hour2();
    // Example: hour1 10 and hour2 set to 6 move the second box to 11; with hour1 23 it goes to 0,
    // which hides row 3.
    if (second != 0 && second < first) {
        // The second boundary cannot lie before the first.
        m_time2->setCurrentIndex(first + 1 < 24 ? first + 1 : 0);
        return; // the change comes back here
    }
    updateRows();
}

// The labels are rewritten even for hidden rows, so they are right the moment a row appears.
void RateRowsEditor::updateRows()
{
    for (size_t r = 0; r < m_rows.size(); ++r) {
        for (QWidget* widget : m_rows[r].widgets) {
            widget->setVisible(rowShown(static_cast<int>(r)));
        }
    }
    m_rows[1].label->setText(QStringLiteral("从") + QString::number(hour1()) + QStringLiteral("点到"));
    m_rows[2].label->setText(QStringLiteral("从") + QString::number(hour2()) + QStringLiteral("点到第二天0点"));
}

QString RateRowsEditor::periodName(int row) const
{
    const QString nextDay = QStringLiteral("第二天0点");
    switch (row) {
    case 0:
        // With hour1 0, row 1 covers the whole day: "从0点到第二天0点".
        return QStringLiteral("从0点到") + (hour1() == 0 ? nextDay : hourText(hour1()));
    case 1:
        return QStringLiteral("从") + hourText(hour1()) + QStringLiteral("到") +
               (hour2() == 0 ? nextDay : hourText(hour2()));
    default:
        return QStringLiteral("从") + hourText(hour2()) + QStringLiteral("到") + nextDay;
    }
}

} // namespace brenvik
