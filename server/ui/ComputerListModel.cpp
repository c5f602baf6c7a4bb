#include "server/ui/ComputerListModel.h"

#include "server/ui/ComputerManagerIcons.h"

namespace brenvik {

namespace {

const QString& field(const ComputerEntry& entry, int column)
{
    switch (column) {
    case ComputerListModel::StartTime:
        return entry.startTime;
    case ComputerListModel::RateSpec:
        return entry.rateSpec;
    case ComputerListModel::Deposit:
        return entry.deposit;
    case ComputerListModel::LimitMinutes:
        return entry.limitMinutes;
    case ComputerListModel::CardId:
        return entry.cardId;
    case ComputerListModel::SessionType:
        return entry.sessionType;
    case ComputerListModel::StartStamp:
        return entry.startStamp;
    case ComputerListModel::UsedTime:
        return entry.usedTime;
    case ComputerListModel::FeeText:
        return entry.feeText;
    case ComputerListModel::Memo:
        return entry.memo;
    default:
        return entry.name;
    }
}

} // namespace

ComputerListModel::ComputerListModel(const ComputerList& computers, QObject* parent)
    : QAbstractTableModel(parent)
    , m_computers(computers)
    , m_names(currentNames())
{}

int ComputerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

int ComputerListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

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
        return field(*entry, index.column());
    case Qt::DecorationRole:
        return index.column() == Name ? QVariant(ComputerManagerIcons::stateIcon(entry->state)) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == Deposit || index.column() == LimitMinutes) {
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
        return QVariant::fromValue(Qt::Alignment(
            (section == Deposit || section == LimitMinutes ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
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

QStringList ComputerListModel::currentNames() const
{
    QStringList names;
    names.reserve(m_computers.count());
    for (int i = 0; i < m_computers.count(); ++i) {
        names.append(m_computers.at(i).name);
    }
    return names;
}

bool ComputerListModel::sync()
{
    const QStringList names = currentNames();
    const auto oldCount = static_cast<int>(m_names.size());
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
    beginResetModel();
    m_names = names;
    endResetModel();
    return true;
}

} // namespace brenvik
