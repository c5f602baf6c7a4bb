/*
 * Shows a SalesListing as a flat table. Its rows are the listing's sales and its columns are
 * SalesList's six; cell text comes from SaleRecord::text and headings from SalesList::heading.
 * setListing replaces the whole listing inside a model reset, so views reload.
 */
#include "server/records/SalesListModel.h"

namespace brenvik {

int SalesListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent would mean a child of a cell, which a flat table does not have.
    return parent.isValid() ? 0 : static_cast<int>(m_listing.rows.size());
}

int SalesListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : SalesList::ColumnCount;
}

QVariant SalesListModel::data(const QModelIndex& index, int role) const
{
    // A column past the end reaches SaleRecord::text, which returns empty text for it.
    if (!index.isValid() || index.row() >= m_listing.rows.size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return m_listing.rows.at(index.row()).text(index.column());
    }
    // Unit price, quantity and total line up on their right.
    if (role == Qt::TextAlignmentRole && index.column() >= 3) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant SalesListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return SalesList::heading(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void SalesListModel::setListing(SalesListing listing)
{
    beginResetModel();
    m_listing = std::move(listing);
    endResetModel();
}

} // namespace brenvik
