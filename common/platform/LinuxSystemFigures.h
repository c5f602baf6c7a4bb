#pragma once

#include "common/platform/SystemFigures.h"

#include <QByteArray>

namespace brenvik {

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

} // namespace brenvik
