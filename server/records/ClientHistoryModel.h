// The client history as its viewer lists it: one row per record of a history
// file (History.net or a backup of it), with the columns "事件发生时间",
// "事件" and "计算机". A file of a million records loads at once: the model
// keeps the file's bytes and where each line lies in them, and decodes only
// the cells a view asks for. A missing last line (an incomplete record)
// shows as an empty cell.
//
// Sorting orders the rows by one column's text as the locale's collation
// compares it (QCollator), records with equal texts staying in file order.
//
//   ClientHistoryModel model;
//   model.load(QDir(dataFolder).filePath(ClientHistoryFile::fileName()));
//   model.sort(ClientHistoryModel::Computer);
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QLocale>
#include <QString>

#include <vector>

namespace brenvik {

class ClientHistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Received,
        Event,
        Computer,
        ColumnCount
    };
    static QString heading(int column);

    explicit ClientHistoryModel(QObject* parent = nullptr);

    // Reads the file's records (in file order); a file that does not exist
    // gives an empty list. False, with an empty list, when it exists but
    // cannot be read.
    bool load(const QString& path);
    void clear();

    // The collation sorting follows; the system's locale unless set.
    void setLocale(const QLocale& locale) { m_locale = locale; }
    const QLocale& locale() const { return m_locale; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text of a cell in view order.
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Where one line lies in the file's bytes (without its line end).
    struct Span
    {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    QByteArrayView bytes(int record, int column) const;

    QByteArray m_bytes;
    std::vector<Span> m_spans; // ColumnCount per record; an absent line is empty
    std::vector<int> m_order;  // view row → record
    QLocale m_locale;
};

} // namespace brenvik
