/*
 * Returns the file systems, memory, workgroup and domain just as a test stored them through the
 * setters, and reads nothing from the machine. Until a setter runs, each getter returns a
 * default-constructed value: an empty list, an empty text or a default Memory.
 */
#pragma once

#include "common/platform/SystemFigures.h"

namespace brenvik {

// Figures a test sets.
class FakeSystemFigures final : public SystemFigures
{
public:
    QList<FileSystem> fileSystems() const override { return m_fileSystems; }
    Memory memory() const override { return m_memory; }
    QString workgroup() const override { return m_workgroup; }
    QString domain() const override { return m_domain; }

    void setFileSystems(const QList<FileSystem>& fileSystems) { m_fileSystems = fileSystems; }
    void setMemory(const Memory& memory) { m_memory = memory; }
    void setWorkgroup(const QString& workgroup) { m_workgroup = workgroup; }
    void setDomain(const QString& domain) { m_domain = domain; }

private:
    QList<FileSystem> m_fileSystems;
    Memory m_memory;
    QString m_workgroup;
    QString m_domain;
};

} // namespace brenvik
