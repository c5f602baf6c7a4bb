#include "server/room/ComputerList.h"

namespace brenvik {

ComputerList::ComputerList(QObject* parent)
    : QObject(parent)
{}

ComputerList::~ComputerList() = default;

ComputerEntry* ComputerList::find(const QString& name)
{
    return m_byName.value(name, nullptr);
}

const ComputerEntry* ComputerList::find(const QString& name) const
{
    return m_byName.value(name, nullptr);
}

ComputerEntry& ComputerList::add(const QString& name)
{
    if (ComputerEntry* existing = find(name)) {
        return *existing;
    }
    auto entry = std::make_unique<ComputerEntry>();
    entry->name = name;
    ComputerEntry& added = *entry;
    m_rows.push_back(std::move(entry));
    m_byName.insert(name, &added);
    noteChange();
    return added;
}

void ComputerList::setState(ComputerEntry& entry, ComputerState state)
{
    if (entry.state != state) {
        entry.state = state;
        noteChange();
    }
}

void ComputerList::removeAt(int index)
{
    const auto at = m_rows.begin() + index;
    m_byName.remove((*at)->name);
    m_rows.erase(at);
    noteChange();
}

void ComputerList::clear()
{
    if (m_rows.empty()) {
        return;
    }
    m_byName.clear();
    m_rows.clear();
    noteChange();
}

void ComputerList::touch()
{
    noteChange();
}

void ComputerList::beginUpdate()
{
    ++m_updateDepth;
}

void ComputerList::endUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_pendingChange) {
        m_pendingChange = false;
        Q_EMIT changed();
    }
}

void ComputerList::noteChange()
{
    if (m_updateDepth > 0) {
        m_pendingChange = true;
    } else {
        Q_EMIT changed();
    }
}

} // namespace brenvik
