/*
 * Serves the member list as a flat Qt table model over a QList of MemberRow, turning each field
 * into display text only when a view or the export asks for it. Headings and starting widths come
 * from one constant table indexed by the Column enum, so its entries must follow that enum's
 * order. setRows, replaceRow and removeMember change the list inside the model's reset, change and
 * removal notifications, so attached views stay in step. grid() renders the same texts, headings
 * first, for the Excel export.
 */
#include "server/members/MemberListModel.h"

#include "common/DateTime.h"

#include <array>

namespace brenvik {

namespace {

// One column of the member grid: its heading and its initial width in pixels.
struct ColumnInfo
{
    const char16_t* heading;
    int width;
};

// Entries must stay in Column order and match ColumnCount, because heading() and width() index
// this array by the enum value.
constexpr std::array<ColumnInfo, MemberListModel::ColumnCount> Columns{{
    {u"姓名", 60},
    {u"开户日期", 66},
    {u"有效期到", 66},
    {u"卡号", 100},
    {u"卡上余款", 55},
    {u"剩余机时", 55},
    {u"状态", 60},
    {u"折扣(%)", 50},
    {u"经办人", 50},
    {u"备注", 190},
}};

// An invalid date time shows as an empty cell rather than a placeholder date.
QString dateText(const QDateTime& value)
{
    return value.isValid() ? DateTime::shortDate(value.date()) : QString();
}

// The discount is shown in Money's text form when Money::fromDouble accepts the value, and in
// QString::number's form otherwise.
QString percentText(double percent)
{
    if (const auto money = Money::fromDouble(percent)) {
        return money->toString();
    }
    return QString::number(percent);
}

} // namespace

QString MemberListModel::heading(int column)
{
    // Out-of-range columns give an empty heading here and a width of 0 below, so callers may pass
    // any section number.
    return column >= 0 && column < ColumnCount ? QString::fromUtf16(Columns.at(static_cast<size_t>(column)).heading)
                                               : QString();
}

int MemberListModel::width(int column)
{
    return column >= 0 && column < ColumnCount ? Columns.at(static_cast<size_t>(column)).width : 0;
}

int MemberListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int MemberListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString MemberListModel::text(const MemberRow& member, int column)
{
    switch (column) {
    case Name:
        return member.userName;
    case Opened:
        return dateText(member.accountDate);
    case ValidUntil:
        return dateText(member.vail);
    case Card:
        return member.cardId;
    case Remain:
        return member.remain.toString();
    case Minutes:
        return QString::number(member.jishi);
    case Status:
        return member.status;
    case Discount:
        return percentText(member.zhekou);
    case Operator:
        return member.jingban;
    case Memo:
        return member.memo;
    default:
        return {};
    }
}

QVariant MemberListModel::data(const QModelIndex& index, int role) const
{
    // Only display text is served; a row past the end, as from a stale index, gives an empty
    // value.
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::DisplayRole) {
        return {};
    }
    return text(m_rows.at(index.row()), index.column());
}

QVariant MemberListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return heading(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void MemberListModel::setRows(QList<MemberRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void MemberListModel::replaceRow(int row, const MemberRow& member)
{
    // Rows outside the list are ignored, as in removeMember.
    if (row < 0 || row >= m_rows.size()) {
        return;
    }
    m_rows[row] = member;
    // The whole row, first to last column, is reported changed, since any field of the new member
    // may differ.
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void MemberListModel::removeMember(int row)
{
    if (row < 0 || row >= m_rows.size()) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

int MemberListModel::find(int from, const QString& name, const QString& card) const
{
    // Both texts empty would match every row, so that case returns -1 instead.
    if (name.isEmpty() && card.isEmpty()) {
        return -1;
    }
    // A negative from starts at row 0. Matching is a case-sensitive substring test: with card "88"
    // and no name, a card "A1889" matches.
    for (int row = qMax(0, from); row < m_rows.size(); ++row) {
        const MemberRow& member = m_rows.at(row);
        if ((card.isEmpty() || member.cardId.contains(card)) && (name.isEmpty() || member.userName.contains(name))) {
            return row;
        }
    }
    return -1;
}

StringGrid MemberListModel::grid() const
{
    StringGrid grid;
    // The heading row is the one fixed row; one row per member follows in list order.
    grid.fixedRows = 1;
    QStringList headings;
    for (int column = 0; column < ColumnCount; ++column) {
        headings << heading(column);
    }
    grid.cells.append(headings);
    for (const MemberRow& member : m_rows) {
        QStringList cells;
        for (int column = 0; column < ColumnCount; ++column) {
            cells << text(member, column);
        }
        grid.cells.append(cells);
    }
    return grid;
}

} // namespace brenvik
