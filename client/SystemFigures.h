// The figures of the PC that Client reports to Server: the mounted file
// systems with their free space, the memory and swap, and the PC's workgroup
// and domain. An interface, so that the reports can be tested on figures the
// test chooses; LinuxSystemFigures reads the real ones.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace brenvik {

class SystemFigures
{
public:
    // A mounted file system whose free space could be read.
    struct FileSystem
    {
        QString root;         // its mount point, e.g. "/home"
        qint64 freeBytes = 0; // free bytes the user can have

        bool operator==(const FileSystem&) const = default;
    };

    // Memory in bytes. The swap stands for the Windows page file.
    struct Memory
    {
        int loadPercent = 0; // physical memory in use, 0..100
        quint64 totalPhysical = 0;
        quint64 availablePhysical = 0;
        quint64 totalSwap = 0;
        quint64 freeSwap = 0;

        bool operator==(const Memory&) const = default;
    };

    virtual ~SystemFigures() = default;

    // part × 100 ÷ whole, rounded down, without overflow; 0 when whole is 0.
    static quint64 percent(quint64 part, quint64 whole);

    // In the order they were mounted; those whose free space cannot be read are left out.
    virtual QList<FileSystem> fileSystems() const = 0;
    // All zero when nothing can be read.
    virtual Memory memory() const = 0;
    // Samba's workgroup; empty when unknown.
    virtual QString workgroup() const = 0;
    // The DNS domain of the PC; empty when it has none.
    virtual QString domain() const = 0;
};

// The figures of this machine: QStorageInfo, /proc/meminfo, smb.conf and the
// host's DNS domain.
class LinuxSystemFigures final : public SystemFigures
{
public:
    LinuxSystemFigures()
        : LinuxSystemFigures(QStringLiteral("/proc/meminfo"), QStringLiteral("/etc/samba/smb.conf"))
    {}
    LinuxSystemFigures(QString meminfoPath, QString smbConfPath);

    QList<FileSystem> fileSystems() const override;
    Memory memory() const override;
    QString workgroup() const override;
    QString domain() const override;

    // The figures of a /proc/meminfo text (values in kB).
    static Memory parseMeminfo(const QByteArray& contents);
    // The "workgroup" of the [global] section of an smb.conf text; empty when absent.
    static QString parseWorkgroup(const QByteArray& contents);

private:
    QString m_meminfoPath;
    QString m_smbConfPath;
};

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
