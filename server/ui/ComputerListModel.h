// The computer list as a table for the views of the main window: the name,
// then the ten fields of a row under their captions, the row's state as its
// picture. The model follows the list through sync(): changed rows are
// redrawn, appended rows inserted, anything else resets the model.
#pragma once

#include "server/room/ComputerList.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace brenvik {

class ComputerListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Name,
        StartTime,    // "开始计时时间"
        RateSpec,     // "费率(请将此栏隐藏)", kept out of sight
        Deposit,      // "预交押金", right-aligned
        LimitMinutes, // "限时", right-aligned
        CardId,       // "会员卡号"
        SessionType,  // "类型"
        StartStamp,   // "内部计时(请将此栏隐藏)", kept out of sight
        UsedTime,     // "用时"
        FeeText,      // "费用"
        Memo,         // "备注"
        ColumnCount
    };

    explicit ComputerListModel(const ComputerList& computers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row of a computer in the model, or -1.
    int rowOf(const QString& name) const { return static_cast<int>(m_names.indexOf(name)); }
    const ComputerEntry* entryAt(int row) const;

    // Brings the model in line with the list; true when the model was reset.
    bool sync();

private:
    QStringList currentNames() const;

    const ComputerList& m_computers;
    QStringList m_names;
};

} // namespace brenvik
