/*
 * Reads and deletes the members' usage records of table ulist through whatever data source the
 * MemberCard holds at the moment of each call, and shows them in a table model. records() runs two
 * statements on the one query, the rows in start order and then their sums, both under the same
 * card filter. remove() deletes inside a transaction and lets the caller act on the count before
 * it commits. UsageListModel keeps one Listing and appends a totals row after its records.
 */
#include "server/members/MemberUsage.h"

#include "common/DateTime.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"
#include "server/members/MemberCard.h"

#include <array>

namespace brenvik {

MemberUsage::MemberUsage(MemberCard& cards)
    : m_cards(cards)
{}

Database& MemberUsage::database()
{
    // The data source is fetched at every call because MemberCard's may be replaced or be null;
    // without one every method here raises EDataSourceError.
    Database* database = m_cards.database();
    if (database == nullptr) {
        throw EDataSourceError({QStringLiteral("数据源没有打开")});
    }
    return *database;
}

QStringList MemberUsage::cards()
{
    Query& q = database().query();
    q.setText(QStringLiteral("SELECT DISTINCT cardid FROM ulist ORDER BY cardid"));
    q.open();
    QStringList found;
    while (!q.atEnd()) {
        found << q.asText(0);
        q.next();
    }
    q.clear();
    return found;
}

MemberUsage::Listing MemberUsage::records(const std::optional<QString>& cardId)
{
    // The same WHERE clause feeds both statements, so the sums cover the same records as the list.
    const QString where = cardId ? QStringLiteral(" WHERE cardid=:c") : QString();
    Query& q = database().query();
    q.setText(QStringLiteral("SELECT cardid,indate,usetime,fee,incard,shou FROM ulist") + where +
              QStringLiteral(" ORDER BY indate"));
    if (cardId) {
        q.bindText(QStringLiteral(":c"), *cardId);
    }
    q.open();
    Listing listing;
    while (!q.atEnd()) {
        // Values are read by position in the SELECT list: cardid, indate, usetime, fee, incard,
        // shou.
        listing.records.append({q.asText(0), q.asDateTime(1), q.asInteger(2), q.asMoney(3), q.asText(4), q.asText(5)});
        q.next();
    }
    // The card is bound again after setText, for the sum statement.
    q.setText(QStringLiteral("SELECT SUM(fee),SUM(usetime) FROM ulist") + where);
    if (cardId) {
        q.bindText(QStringLiteral(":c"), *cardId);
    }
    q.open();
    // SQL's SUM over no rows is NULL, so with no records both totals stay empty and the totals row
    // shows blank sums. Only the fee sum is tested; the minutes are taken with it.
    if (!q.atEnd() && !q.isNull(0)) {
        listing.totalFee = q.asMoney(0);
        listing.totalMinutes = q.asInteger(1);
    }
    q.clear();
    return listing;
}

int MemberUsage::remove(const std::optional<QString>& cardId, const std::function<void(int removed)>& trace)
{
    Database& db = database();
    int removed = 0;
    // removed is written inside the transaction's function and read only after transaction() has
    // returned.
    db.transaction([&] {
        Query& q = db.query();
        q.setText(QStringLiteral("DELETE FROM ulist") + (cardId ? QStringLiteral(" WHERE cardid=:c") : QString()));
        if (cardId) {
            q.bindText(QStringLiteral(":c"), *cardId);
        }
        // execute() gives the number of deleted rows, which trace receives and remove returns.
        removed = q.execute();
        q.clear();
        if (trace) {
            trace(removed);
        }
    });
    return removed;
}

QString UsageListModel::heading(int column)
{
    // The spaces padding some headings are part of their text.
    static const std::array<QString, ColumnCount> headings{
        QStringLiteral("   会员卡号   "), QStringLiteral("   上机时间   "), QStringLiteral("总机时(分钟)"),
        QStringLiteral("总费用(元)"),     QStringLiteral("支付方式"),       QStringLiteral("收款人")};
    return column >= 0 && column < ColumnCount ? headings.at(static_cast<size_t>(column)) : QString();
}

int UsageListModel::rowCount(const QModelIndex& parent) const
{
    // One row more than the records: the last row holds the totals and is present even when there
    // are no records.
    return parent.isValid() ? 0 : static_cast<int>(m_listing.records.size()) + 1;
}

int UsageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString UsageListModel::text(int row, int column) const
{
    // The totals row: 合计 under the card, the sums under minutes and fee, dashes elsewhere.
    // Example: records of 30 and 45 minutes show 75 in column 2.
    if (row == m_listing.records.size()) {
        const QString dashes = QStringLiteral("-----");
        switch (column) {
        case 0:
            return QStringLiteral("   合计");
        case 2:
            return m_listing.totalMinutes ? QString::number(*m_listing.totalMinutes) : QString();
        case 3:
            return m_listing.totalFee ? m_listing.totalFee->toString() : QString();
        default:
            return dashes;
        }
    }
    // With the totals row handled, only negative or out-of-range rows remain to reject.
    if (row < 0 || row > m_listing.records.size()) {
        return {};
    }
    const UsageRecord& record = m_listing.records.at(row);
    switch (column) {
    case 0:
        return record.cardId;
    case 1:
        return DateTime::dateTimeText(record.start);
    case 2:
        return QString::number(record.minutes);
    case 3:
        return record.fee.toString();
    case 4:
        return record.mode;
    case 5:
        return record.taker;
    default:
        return {};
    }
}

QVariant UsageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return text(index.row(), index.column());
}

QVariant UsageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return heading(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void UsageListModel::setListing(MemberUsage::Listing listing)
{
    beginResetModel();
    m_listing = std::move(listing);
    endResetModel();
}

} // namespace brenvik
