// The event list of the log window: one row per event, the columns of
// EventLogList ("事件", "发生时间", "登陆用户", "涉及金额", "备注").
#pragma once

#include "server/records/EventLogList.h"

#include <QAbstractTableModel>
#include <QList>

namespace brenvik {

class EventLogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRecords(QList<EventRecord> records);
    const QList<EventRecord>& records() const { return m_records; }

private:
    QList<EventRecord> m_records;
};

} // namespace brenvik
