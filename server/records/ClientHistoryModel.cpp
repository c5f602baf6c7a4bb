/*
 * Shows a client history file as a sortable table without decoding it up front. load() keeps the
 * file's raw bytes and records where each line starts and how long it is; each run of ColumnCount
 * consecutive lines forms one record, its lines in column order. Cells are decoded with AnsiText
 * only when a view asks for them. Sorting never moves the bytes: it permutes m_order, which maps
 * view rows to records, so text() always goes through m_order, and load() sets it back to file
 * order.
 */
#include "server/records/ClientHistoryModel.h"

#include "common/AnsiText.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcHistoryView, "brenvik.server.history.view")

namespace brenvik {

QString ClientHistoryModel::heading(int column)
{
    static const std::array<QString, ColumnCount> headings{QStringLiteral("事件发生时间"), QStringLiteral("事件"),
                                                           QStringLiteral("计算机")};
    return column >= 0 && column < ColumnCount ? headings.at(static_cast<size_t>(column)) : QString();
}

ClientHistoryModel::ClientHistoryModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

bool ClientHistoryModel::load(const QString& path)
{
    // The model is reset around the whole load, so views see only the old or the new state.
    beginResetModel();
    m_bytes.clear();
    m_spans.clear();
    m_order.clear();
    bool ok = true;
    QFile file(path);
    // A missing file is no error: the model is left empty and load returns true. A file that
    // cannot be opened or read logs a warning, leaves the model empty and returns false.
    if (file.exists()) {
        ok = file.open(QIODevice::ReadOnly);
        if (ok) {
            m_bytes = file.readAll();
            ok = file.error() == QFileDevice::NoError;
        }
        if (!ok) {
            qCWarning(lcHistoryView).noquote() << QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            m_bytes.clear();
        }
    }
    // Lines end with CR LF, LF or CR; GB18030 never uses those bytes inside
    // a character, so the bytes can be split before they are decoded.
    const char* const begin = m_bytes.constData();
    const char* const end = begin + m_bytes.size();
    // The reserve guesses one line per 16 bytes; shrink_to_fit below gives back the surplus.
    m_spans.reserve(static_cast<size_t>(m_bytes.size() / 16));
    const char* line = begin;
    for (const char* c = begin; c != end; ++c) {
        if (*c == '\r' || *c == '\n') {
            // Every line, empty ones included, becomes one span, so an empty line is an empty
            // cell. CR LF counts as one line end, but LF CR counts as two, with an empty line
            // between.
            m_spans.push_back({line - begin, c - line});
            if (*c == '\r' && c + 1 != end && c[1] == '\n') {
                ++c;
            }
            line = c + 1;
        }
    }
    // The last line needs no line end.
    if (line != end) {
        m_spans.push_back({line - begin, end - line});
    }
    // An incomplete last record gets empty cells.
    while (m_spans.size() % ColumnCount != 0) {
        m_spans.push_back({});
    }
    m_spans.shrink_to_fit();
    // One order entry per record, starting in file order.
    m_order.resize(m_spans.size() / ColumnCount);
    std::iota(m_order.begin(), m_order.end(), 0);
    endResetModel();
    return ok;
}

void ClientHistoryModel::clear()
{
    beginResetModel();
    m_bytes.clear();
    m_spans.clear();
    m_spans.shrink_to_fit();
    m_order.clear();
    m_order.shrink_to_fit();
    endResetModel();
}

QByteArrayView ClientHistoryModel::bytes(int record, int column) const
{
    // No bounds check here: callers pass a record taken from m_order or below the record count,
    // and a column already checked.
    const Span& span = m_spans[static_cast<size_t>(record) * ColumnCount + static_cast<size_t>(column)];
    return {m_bytes.constData() + span.start, span.length};
}

void ClientHistoryModel::sort(int column, Qt::SortOrder order)
{
    // Fewer than two rows need no sorting; a bad column leaves the order as it is.
    if (column < 0 || column >= ColumnCount || m_order.size() < 2) {
        return;
    }
    // The collation's sort key is made once per distinct text (a room has
    // few computer names and events repeat), the rows then ordered by the
    // rank of their text.
    const size_t records = m_order.size();
    std::unordered_map<std::string_view, int> distinct;
    std::vector<std::string_view> texts;
    std::vector<int> textOf(records);
    for (size_t record = 0; record < records; ++record) {
        const QByteArrayView view = bytes(static_cast<int>(record), column);
        const std::string_view key(view.data(), static_cast<size_t>(view.size()));
        // Equal byte texts share one index, so each distinct text is decoded and keyed only once.
        const auto [found, added] = distinct.try_emplace(key, static_cast<int>(texts.size()));
        if (added) {
            texts.push_back(key);
        }
        textOf[record] = found->second;
    }
    QCollator collator(m_locale);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const std::string_view text : texts) {
        keys.push_back(collator.sortKey(
            AnsiText::decode(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())))));
    }
    std::vector<int> byKey(texts.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    // The distinct texts are ordered by their collation keys.
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<int> rank(texts.size());
    for (size_t i = 0; i < byKey.size(); ++i) {
        // Texts whose keys compare equal though their bytes differ get the same rank and so sort
        // as ties. Example: keys in order a, b, b', c with b equal to b' get ranks 0, 1, 1, 3.
        const bool same = i > 0 && keys[byKey[i]].compare(keys[byKey[i - 1]]) == 0;
        rank[byKey[i]] = same ? rank[byKey[i - 1]] : static_cast<int>(i);
    }

    beginResetModel();
    // Starting again from file order and sorting stably keeps tied records in file order in both
    // directions, not in the previous sort's order.
    std::iota(m_order.begin(), m_order.end(), 0);
    if (order == Qt::AscendingOrder) {
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](int a, int b) { return rank[textOf[a]] < rank[textOf[b]]; });
    } else {
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](int a, int b) { return rank[textOf[a]] > rank[textOf[b]]; });
    }
    endResetModel();
}

QString ClientHistoryModel::text(int row, int column) const
{
    // Rows here are view rows; m_order turns them into records.
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount) {
        return {};
    }
    const QByteArrayView view = bytes(m_order[static_cast<size_t>(row)], column);
    // An empty cell gives an empty text without decoding.
    if (view.isEmpty()) {
        return {};
    }
    return AnsiText::decode(QByteArray::fromRawData(view.data(), view.size()));
}

int ClientHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int ClientHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ClientHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return text(index.row(), index.column());
}

QVariant ClientHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return heading(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace brenvik
