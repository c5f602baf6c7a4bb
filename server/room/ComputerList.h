// The rows of Server's computer list, found by computer name (exact, case
// included), in the order they were added (or sorted). Changes made between
// beginUpdate() and endUpdate() are announced once, at the end.
#pragma once

#include "server/room/ComputerEntry.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace brenvik {

class ComputerList : public QObject
{
    Q_OBJECT

public:
    explicit ComputerList(QObject* parent = nullptr);
    ~ComputerList() override;

    int count() const { return static_cast<int>(m_rows.size()); }
    const ComputerEntry& at(int index) const { return *m_rows.at(static_cast<size_t>(index)); }
    ComputerEntry& at(int index) { return *m_rows.at(static_cast<size_t>(index)); }

    // The row of a computer, or null. Rows stay at their address while they exist.
    ComputerEntry* find(const QString& name);
    const ComputerEntry* find(const QString& name) const;
    // The position of a computer's row, or -1.
    int indexOf(const QString& name) const;
    // The rows with a session, in list order, and how many there are.
    std::vector<const ComputerEntry*> sessions() const;
    int sessionCount() const;
    // How many rows are in this state.
    int count(ComputerState state) const;
    // The first row whose card is this one (compared without regard to
    // case), or null; rows without a card never match.
    const ComputerEntry* findByCard(const QString& cardId) const;
    // A new row in state Normal with every session field empty; the existing
    // row when there is one already.
    ComputerEntry& add(const QString& name);
    void setState(ComputerEntry& entry, ComputerState state);
    // Removes the row at index (rows after it move up).
    void removeAt(int index);
    // Removes a computer's row; false when there is none.
    bool remove(const QString& name);
    // Removes every row.
    void clear();
    // Call after changing a row's fields directly.
    void touch();

    // Tells how two rows are ordered: negative when the first comes first,
    // positive when it comes after the second, zero when they are equal.
    using Compare = std::function<int(const ComputerEntry& first, const ComputerEntry& second)>;
    // Puts the rows in the order compare gives, equal rows keeping their
    // order (a merge sort). compare need not be a consistent order: each pair
    // it is asked about is placed by its answer, nothing else is assumed.
    void sort(const Compare& compare);

    void beginUpdate();
    void endUpdate();

    // Counts the changes of which rows there are and of their order (adding,
    // removing, sorting), so that a view can tell them from changes of the
    // rows' fields and states.
    quint64 layoutVersion() const { return m_layoutVersion; }

Q_SIGNALS:
    // Rows were added, changed or removed.
    void changed();

private:
    void noteChange();

    std::vector<std::unique_ptr<ComputerEntry>> m_rows;
    QHash<QString, ComputerEntry*> m_byName;
    int m_updateDepth = 0;
    quint64 m_layoutVersion = 0;
    bool m_pendingChange = false;
};

} // namespace brenvik
