// The figures of the PC that Client reports to Server: the mounted file
// systems with their free space, the memory and swap, and the PC's workgroup
// and domain. An interface, so that the reports can be tested on figures the
// test chooses; LinuxSystemFigures reads the real ones.
#pragma once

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

} // namespace brenvik
