// The rows of Server's computer list, found by computer name (exact, case
// included), in the order they were added. Changes made between
// beginUpdate() and endUpdate() are announced once, at the end.
#pragma once

#include "server/room/ComputerEntry.h"

#include <QHash>
#include <QObject>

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
    // A new row in state Normal with every session field empty; the existing
    // row when there is one already.
    ComputerEntry& add(const QString& name);
    void setState(ComputerEntry& entry, ComputerState state);
    // Removes the row at index (rows after it move up).
    void removeAt(int index);
    // Removes every row.
    void clear();
    // Call after changing a row's fields directly.
    void touch();

    void beginUpdate();
    void endUpdate();

Q_SIGNALS:
    // Rows were added, changed or removed.
    void changed();

private:
    void noteChange();

    std::vector<std::unique_ptr<ComputerEntry>> m_rows;
    QHash<QString, ComputerEntry*> m_byName;
    int m_updateDepth = 0;
    bool m_pendingChange = false;
};

} // namespace brenvik
