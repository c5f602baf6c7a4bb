// The computer list as a table for the views of the main window: the name,
// then the ten fields of a row under their captions, the row's state as its
// picture. The model follows the list through sync(): when the list has the
// same rows as before (ComputerList::layoutVersion()) they are redrawn;
// appended rows are inserted; anything else resets the model.
#pragma once

#include "server/room/ComputerList.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QIcon>
#include <QStringList>

#include <array>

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

    // The text a row shows in a column.
    static const QString& fieldText(const ComputerEntry& entry, int column);
    // The columns of numbers, shown right-aligned.
    static bool numericColumn(int column) { return column == Deposit || column == LimitMinutes; }
    // How a click on a column's header orders two rows (negative: first
    // before second): numbers largest first (compareNumbers), any other
    // column as text in ascending order by the collator.
    static int compareRows(int column, const ComputerEntry& first, const ComputerEntry& second,
                           const QCollator& collator);
    // Two numbers as typed, largest first. An empty first value compares
    // equal; else an empty second value puts the first after it; else the
    // answer is the second value minus the first rounded to a whole number
    // (halves to even), so values closer than 0.5 are equal. A text that is
    // not a number counts as empty.
    static int compareNumbers(const QString& first, const QString& second);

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
    const QIcon& stateIcon(ComputerState state) const;

    const ComputerList& m_computers;
    QStringList m_names;
    quint64 m_layoutVersion = 0; // the list's layout m_names follows
    // The picture of each state (Normal, Unreachable, Locked), once drawn.
    mutable std::array<QIcon, 3> m_stateIcons;
};

} // namespace brenvik
