// The sales list of the sales window: one row per sale, the columns of
// SalesList ("附加费项目", "发生时间", "经办人", "单价", "数量", "总计"), and
// the listing's sums for the status line.
#pragma once

#include "server/records/SalesList.h"

#include <QAbstractTableModel>

namespace brenvik {

class SalesListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setListing(SalesListing listing);
    const SalesListing& listing() const { return m_listing; }

private:
    SalesListing m_listing;
};

} // namespace brenvik
