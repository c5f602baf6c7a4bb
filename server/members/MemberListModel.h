// The member grid as a table model: one row a card, the ten columns of the
// member window, every cell its value as text. Holds typed rows, so that a
// room's hundred thousand cards cost a few tens of megabytes, not a widget
// item a cell.
#pragma once

#include "common/excel/StringGrid.h"
#include "server/members/MemberAccounts.h"

#include <QAbstractTableModel>
#include <QList>

namespace brenvik {

class MemberListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Name,
        Opened,
        ValidUntil,
        Card,
        Remain,
        Minutes,
        Status,
        Discount,
        Operator,
        Memo,
        ColumnCount
    };
    // The headings and the initial widths in pixels.
    static QString heading(int column);
    static int width(int column);

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRows(QList<MemberRow> rows);
    const QList<MemberRow>& rows() const { return m_rows; }
    // A row changed in place (an edit, a top-up), or went (a delete).
    void replaceRow(int row, const MemberRow& member);
    void removeMember(int row);
    // The text of a cell.
    static QString text(const MemberRow& member, int column);

    // The first row from `from` on whose card number contains `card` and
    // whose name contains `name` (empty texts match everything; both empty
    // match nothing); -1 when none does.
    int find(int from, const QString& name, const QString& card) const;

    // The grid with its heading row, as the Excel export takes it.
    StringGrid grid() const;

private:
    QList<MemberRow> m_rows;
};

} // namespace brenvik
