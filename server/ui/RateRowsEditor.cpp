#include "server/ui/RateRowsEditor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace brenvik {

namespace {

// The four prices of a row, as columns: objectName stem and heading.
struct PriceKind
{
    const char16_t* stem;
    const char16_t* heading;
};
constexpr std::array<PriceKind, 4> PriceKinds = {{
    {u"edtfee", u"上网价"},
    {u"edtfeem", u"会员上网价"},
    {u"edtGame", u"普通价"},
    {u"edtfree", u"会员普通价"},
}};

QComboBox* hourBox(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (int hour = 0; hour < 24; ++hour) {
        box->addItem(QString::number(hour));
    }
    return box;
}

QString hourText(int hour)
{
    return QString::number(hour) + QStringLiteral("点");
}

} // namespace

RateRowsEditor::RateRowsEditor(QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    for (size_t k = 0; k < PriceKinds.size(); ++k) {
        auto* heading = new QLabel(QString::fromUtf16(PriceKinds[k].heading), this);
        heading->setAlignment(Qt::AlignCenter);
        grid->addWidget(heading, 0, static_cast<int>(k) + 2);
    }

    // Digits and one decimal point.
    const auto* amount = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), this);
    m_time1 = hourBox(QStringLiteral("cbTime1"), this);
    m_time2 = hourBox(QStringLiteral("cbTime2"), this);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const int line = static_cast<int>(r) + 1;
        Row& row = m_rows[r];
        row.label = new QLabel(this);
        row.label->setObjectName(QStringLiteral("lblRow") + QString::number(line));
        grid->addWidget(row.label, line, 0);
        row.widgets.append(row.label);
        QComboBox* end = r == 0 ? m_time1 : r == 1 ? m_time2 : nullptr;
        if (end != nullptr) {
            auto* cell = new QWidget(this);
            auto* endLayout = new QHBoxLayout(cell);
            endLayout->setContentsMargins(0, 0, 0, 0);
            endLayout->addWidget(end);
            endLayout->addWidget(new QLabel(QStringLiteral("点"), cell));
            grid->addWidget(cell, line, 1);
            row.widgets.append(cell);
        }
        for (size_t k = 0; k < PriceKinds.size(); ++k) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QString::fromUtf16(PriceKinds[k].stem) + QString::number(line));
            edit->setValidator(amount);
            edit->setMaxLength(10);
            edit->setAlignment(Qt::AlignRight);
            edit->setMinimumWidth(70);
            grid->addWidget(edit, line, static_cast<int>(k) + 2);
            row.prices[k] = edit;
            row.widgets.append(edit);
        }
    }
    m_rows[0].label->setText(QStringLiteral("从0点到"));
    grid->setColumnStretch(6, 1);

    connect(m_time1, &QComboBox::currentIndexChanged, this, &RateRowsEditor::cbTime1Change);
    connect(m_time2, &QComboBox::currentIndexChanged, this, &RateRowsEditor::cbTime2Change);
    updateRows();
}

void RateRowsEditor::setRows(const RateTable::Rows& rows)
{
    m_time1->setCurrentIndex(qBound(0, rows.hour1, 23));
    m_time2->setCurrentIndex(rows.row2Visible() ? qBound(0, rows.hour2, 23) : 0);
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

QList<RateRowsEditor::PriceField> RateRowsEditor::shownPriceFields() const
{
    QList<PriceField> fields;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (!rowShown(static_cast<int>(r))) {
            continue;
        }
        for (size_t k = 0; k < PriceKinds.size(); ++k) {
            fields.append({m_rows[r].prices[k], periodName(static_cast<int>(r)) + QStringLiteral("的") +
                                                    QString::fromUtf16(PriceKinds[k].heading)});
        }
    }
    return fields;
}

RateTable::Rows RateRowsEditor::rows() const
{
    RateTable::Rows rows;
    rows.hour1 = hour1();
    rows.hour2 = rowShown(2) ? hour2() : 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (!rowShown(static_cast<int>(r))) {
            continue;
        }
        const auto price = [this, r](size_t k) {
            return Money::parse(m_rows[r].prices[k]->text()).value_or(Money());
        };
        rows.rows[r] = {price(0), price(1), price(2), price(3)};
    }
    return rows;
}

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
    if (second != 0 && second < first) {
        // The second boundary cannot lie before the first.
        m_time2->setCurrentIndex(first + 1 < 24 ? first + 1 : 0);
        return; // the change comes back here
    }
    updateRows();
}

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
        return QStringLiteral("从0点到") + (hour1() == 0 ? nextDay : hourText(hour1()));
    case 1:
        return QStringLiteral("从") + hourText(hour1()) + QStringLiteral("到") +
               (hour2() == 0 ? nextDay : hourText(hour2()));
    default:
        return QStringLiteral("从") + hourText(hour2()) + QStringLiteral("到") + nextDay;
    }
}

} // namespace brenvik
