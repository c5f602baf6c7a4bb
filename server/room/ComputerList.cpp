/*
 * Owns the rows as unique_ptrs in a vector that fixes their order, with a name-to-pointer hash
 * beside it for lookup; add, removeAt and clear always change both together. Mutations signal
 * through noteChange, which emits changed() at once or, inside a beginUpdate/endUpdate bracket,
 * saves a single emit for the outermost endUpdate. Adding, removing, clearing and a sort that
 * moves rows also bump m_layoutVersion.
 */
#include "server/room/ComputerList.h"

#include <algorithm>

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

int ComputerList::indexOf(const QString& name) const
{
    const ComputerEntry* entry = find(name);
    if (entry == nullptr) {
        return -1;
    }
    // The hash stores addresses, not positions, so the position is found by a linear scan
    // comparing pointers.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].get() == entry) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<const ComputerEntry*> ComputerList::sessions() const
{
    std::vector<const ComputerEntry*> rows;
    for (const auto& row : m_rows) {
        if (row->inSession()) {
            rows.push_back(row.get());
        }
    }
    return rows;
}

int ComputerList::sessionCount() const
{
    return static_cast<int>(
        std::count_if(m_rows.cbegin(), m_rows.cend(), [](const auto& row) { return row->inSession(); }));
}

int ComputerList::count(ComputerState state) const
{
    return static_cast<int>(
        std::count_if(m_rows.cbegin(), m_rows.cend(), [state](const auto& row) { return row->state == state; }));
}

const ComputerEntry* ComputerList::findByCard(const QString& cardId) const
{
    for (const auto& row : m_rows) {
        // Because a row's card must be non-empty to match, searching for an empty cardId finds
        // nothing.
        if (!row->cardId.isEmpty() && row->cardId.compare(cardId, Qt::CaseInsensitive) == 0) {
            return row.get();
        }
    }
    return nullptr;
}

ComputerEntry& ComputerList::add(const QString& name)
{
    // A duplicate name returns the existing row unchanged, without a signal or a version bump.
    if (ComputerEntry* existing = find(name)) {
        return *existing;
    }
    auto entry = std::make_unique<ComputerEntry>();
    entry->name = name;
    // The reference is taken before the move: the unique_ptr moves into the vector, but the heap
    // object does not, so this address and the hash entry stay valid.
    ComputerEntry& added = *entry;
    m_rows.push_back(std::move(entry));
    m_byName.insert(name, &added);
    ++m_layoutVersion;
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
    // Precondition: 0 <= index < count(). The hash entry goes first, while the row still exists to
    // supply its name.
    const auto at = m_rows.begin() + index;
    m_byName.remove((*at)->name);
    m_rows.erase(at);
    ++m_layoutVersion;
    noteChange();
}

bool ComputerList::remove(const QString& name)
{
    const int index = indexOf(name);
    if (index < 0) {
        return false;
    }
    removeAt(index);
    return true;
}

void ComputerList::clear()
{
    // Clearing an already empty list emits nothing and keeps the layout version.
    if (m_rows.empty()) {
        return;
    }
    m_byName.clear();
    m_rows.clear();
    ++m_layoutVersion;
    noteChange();
}

void ComputerList::touch()
{
    noteChange();
}

void ComputerList::sort(const Compare& compare)
{
    // order holds indices into m_rows, and the rows themselves move only at the end, so compare
    // always sees the untouched rows. With 5 rows the passes use widths 1, 2 and 4; with 0 or 1
    // rows no pass runs.
    const size_t count = m_rows.size();
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    // Bottom-up merge sort: a row of the right run goes first only when
    // compare puts the left one after it, so equal rows keep their order.
    std::vector<size_t> merged(count);
    for (size_t width = 1; width < count; width *= 2) {
        for (size_t left = 0; left < count; left += 2 * width) {
            const size_t middle = std::min(left + width, count);
            const size_t end = std::min(left + 2 * width, count);
            size_t i = left;
            size_t j = middle;
            size_t out = left;
            while (i < middle && j < end) {
                // A tie or a negative answer takes the left index: two equal rows 0 and 1 merge as
                // 0, 1.
                merged[out++] = compare(*m_rows[order[i]], *m_rows[order[j]]) > 0 ? order[j++] : order[i++];
            }
            while (i < middle) {
                merged[out++] = order[i++];
            }
            while (j < end) {
                merged[out++] = order[j++];
            }
        }
        // merged now holds runs twice as wide; the swap makes it the input of the next pass and
        // reuses the old buffer for output.
        order.swap(merged);
    }
    // The identity order 0, 1, 2… means nothing moved: no rebuild, no version bump and no signal.
    if (std::is_sorted(order.begin(), order.end())) {
        return;
    }
    std::vector<std::unique_ptr<ComputerEntry>> sorted;
    sorted.reserve(count);
    for (const size_t index : order) {
        sorted.push_back(std::move(m_rows[index]));
    }
    m_rows.swap(sorted);
    ++m_layoutVersion;
    noteChange();
}

void ComputerList::beginUpdate()
{
    ++m_updateDepth;
}

void ComputerList::endUpdate()
{
    // An endUpdate at depth 0 is ignored. Only the outermost end emits, and only if a change was
    // noted inside the bracket.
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
