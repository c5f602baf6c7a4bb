/*
 * Presents a ComputerList as a table of ColumnCount columns without copying its entries. The model
 * holds only the names in list order and looks each entry up by name on every request. sync
 * compares the list's layout version with the one last seen and chooses between repainting every
 * cell, appending rows at the end, or a full reset. The static helpers give the text of a cell and
 * compare two rows for sorting: numeric columns by value, the others by a collator.
 */
#include "server/ui/ComputerListModel.h"

#include "server/ui/ComputerManagerIcons.h"

#include <QColor>

#include <cmath>

namespace brenvik {

// Every column not listed, Name included, yields the computer's name. The reference points into
// the entry, so the entry must outlive its use.
const QString& ComputerListModel::fieldText(const ComputerEntry& entry, int column)
{
    switch (column) {
    case StartTime:
        return entry.startTime;
    case RateSpec:
        return entry.rateSpec();
    case Deposit:
        return entry.deposit();
    case LimitMinutes:
        return entry.limitMinutes();
    case CardId:
        return entry.cardId;
    case SessionType:
        return entry.sessionType;
    case StartStamp:
        return entry.startStamp();
    case UsedTime:
        return entry.usedTime;
    case FeeText:
        return entry.feeText;
    case Memo:
        return entry.memo;
    default:
        return entry.name;
    }
}

int ComputerListModel::compareNumbers(const QString& first, const QString& second)
{
    bool firstIsNumber = false;
    bool secondIsNumber = false;
    const double a = first.trimmed().toDouble(&firstIsNumber);
    const double b = second.trimmed().toDouble(&secondIsNumber);
    if (!firstIsNumber) {
        return 0;
    }
    if (!secondIsNumber) {
        return 1;
    }
    // The default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(b - a);
    return rounded < 0 ? -1 : (rounded > 0 ? 1 : 0);
}

int ComputerListModel::compareRows(int column, const ComputerEntry& first, const ComputerEntry& second,
                                   const QCollator& collator)
{
    if (numericColumn(column)) {
        return compareNumbers(fieldText(first, column), fieldText(second, column));
    }
    // Text columns follow the collator's locale and options.
    return collator.compare(fieldText(first, column), fieldText(second, column));
}

ComputerListModel::ComputerListModel(const ComputerList& computers, QObject* parent)
    : QAbstractTableModel(parent)
    , m_computers(computers)
    , m_names(currentNames())
    , m_layoutVersion(computers.layoutVersion())
{}

int ComputerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

int ComputerListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Null for a row outside the list, or for a name the list no longer finds. data() answers nothing
// for such rows.
const ComputerEntry* ComputerListModel::entryAt(int row) const
{
    if (row < 0 || row >= m_names.size()) {
        return nullptr;
    }
    return m_computers.find(m_names.at(row));
}

QVariant ComputerListModel::data(const QModelIndex& index, int role) const
{
    const ComputerEntry* entry = index.isValid() ? entryAt(index.row()) : nullptr;
    if (entry == nullptr) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return fieldText(*entry, index.column());
    case Qt::DecorationRole:
        // Only the Name column carries the state picture.
        return index.column() == Name ? QVariant(stateIcon(entry->state)) : QVariant();
    case Qt::ForegroundRole:
    case Qt::ToolTipRole: {
        // A session that cannot be billed stands out, saying why, until it
        // is settled at the counter.
        const QString problem = entry->inSession() ? billingProblem(entry->billed()) : QString();
        if (problem.isEmpty()) {
            return {};
        }
        // One problem text serves two roles: the tooltip shows it and the foreground turns red. An
        // idle computer, or one with no problem, gets neither.
        return role == Qt::ToolTipRole ? QVariant(problem) : QVariant(QColor(Qt::red));
    }
    case Qt::TextAlignmentRole:
        // Numeric columns are right-aligned and the others left-aligned, the same rule headerData
        // applies to the headers.
        if (numericColumn(index.column())) {
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        }
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ComputerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(
            Qt::Alignment((numericColumn(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case Name:
        return QStringLiteral("计算机名");
    case StartTime:
        return QStringLiteral("开始计时时间");
    case RateSpec:
        return QStringLiteral("费率(请将此栏隐藏)");
    case Deposit:
        return QStringLiteral("预交押金");
    case LimitMinutes:
        return QStringLiteral("限时");
    case CardId:
        return QStringLiteral("会员卡号");
    case SessionType:
        return QStringLiteral("类型");
    case StartStamp:
        return QStringLiteral("内部计时(请将此栏隐藏)");
    case UsedTime:
        return QStringLiteral("用时");
    case FeeText:
        return QStringLiteral("费用");
    case Memo:
        return QStringLiteral("备注");
    default:
        return {};
    }
}

const QIcon& ComputerListModel::stateIcon(ComputerState state) const
{
    // Drawn once: the views ask for the picture of every visible row at each paint.
    QIcon& icon = m_stateIcons[static_cast<size_t>(state)];
    if (icon.isNull()) {
        icon = ComputerManagerIcons::stateIcon(state);
    }
    return icon;
}

QStringList ComputerListModel::currentNames() const
{
    QStringList names;
    names.reserve(m_computers.count());
    for (int i = 0; i < m_computers.count(); ++i) {
        names.append(m_computers.at(i).name);
    }
    return names;
}

// Returns true only when the model was reset, which costs the views their selection and current
// index.
bool ComputerListModel::sync()
{
    if (m_computers.layoutVersion() == m_layoutVersion) {
        // The same rows in the same order: only their fields or states changed.
        if (!m_names.isEmpty()) {
            Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(m_names.size()) - 1, ColumnCount - 1));
        }
        return false;
    }
    m_layoutVersion = m_computers.layoutVersion();
    const QStringList names = currentNames();
    const auto oldCount = static_cast<int>(m_names.size());
    // The old names still lead, in order, so the new ones were only appended. For example, A,B
    // becoming A,B,C inserts row 2 alone. The old rows are repainted as well, since their fields
    // may also have changed.
    if (names.size() >= m_names.size() && names.mid(0, oldCount) == m_names) {
        if (names.size() > m_names.size()) {
            beginInsertRows({}, oldCount, static_cast<int>(names.size()) - 1);
            m_names = names;
            endInsertRows();
        }
        if (oldCount > 0) {
            Q_EMIT dataChanged(index(0, 0), index(oldCount - 1, ColumnCount - 1));
        }
        return false;
    }
    // Anything else, such as a removal, a rename or a reorder, resets the whole model.
    beginResetModel();
    m_names = names;
    endResetModel();
    return true;
}

} // namespace brenvik
