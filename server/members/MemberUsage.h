// The members' usage records (table ulist) as the member usage window shows
// them: every record or one card's, with their totals, the cards that have
// records, and deleting one card's records or all of them.
//
//   MemberUsage usage(cards /* the data source */);
//   MemberUsage::Listing all = usage.records(std::nullopt);
//
// Every statement binds its values; data-source failures raise
// EDataSourceError.
#pragma once

#include "common/Money.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brenvik {

class Database;
class MemberCard;

struct UsageRecord
{
    QString cardId;     // cardid
    QDateTime start;    // indate
    qint64 minutes = 0; // usetime
    Money fee;          // fee
    QString mode;       // incard: "刷卡" or "现金"
    QString taker;      // shou: the operator who took the money
};

class MemberUsage
{
public:
    struct Listing
    {
        QList<UsageRecord> records;
        std::optional<qint64> totalMinutes; // nothing over no records
        std::optional<Money> totalFee;
    };

    explicit MemberUsage(MemberCard& cards);

    // The card numbers that have records.
    QStringList cards();
    // One card's records, or (nothing) everybody's, with their sums.
    Listing records(const std::optional<QString>& cardId);
    // Deletes one card's records, or (nothing) all of them; how many. trace
    // runs in the same transaction, given that count: what it raises undoes
    // the deletion (and is raised again).
    int remove(const std::optional<QString>& cardId, const std::function<void(int removed)>& trace = {});

private:
    Database& database();

    MemberCard& m_cards;
};

// The usage grid: the records and, last, the totals row "   合计".
class UsageListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 6;
    static QString heading(int column);

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setListing(MemberUsage::Listing listing);
    const MemberUsage::Listing& listing() const { return m_listing; }
    // The text of a cell, the totals row included.
    QString text(int row, int column) const;

private:
    MemberUsage::Listing m_listing;
};

} // namespace brenvik
