/*
 * A table model over a list of EventRecord that it holds whole. setRecords replaces the list
 * inside a model reset so that views reload every row, and each cell's text comes from
 * EventRecord::text.
 */
#include "server/records/EventLogModel.h"

namespace brenvik {

int EventLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int EventLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : EventLogList::ColumnCount;
}

QVariant EventLogModel::data(const QModelIndex& index, int role) const
{
    // Other roles and rows past the list give no value. An unknown column gives empty text from
    // EventRecord::text.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= m_records.size()) {
        return {};
    }
    return m_records.at(index.row()).text(index.column());
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return EventLogList::heading(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void EventLogModel::setRecords(QList<EventRecord> records)
{
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

} // namespace brenvik
