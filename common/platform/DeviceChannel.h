// The control channel to the two kernel drivers the Windows programs opened
// by name and sent control codes to. Linux has no such drivers: the channel
// only keeps the (device, code) pairs in order, so that tests and the debug
// log show what the programs asked of them.
#pragma once

#include <QList>
#include <QString>

namespace brenvik {

class DeviceChannel
{
public:
    struct Control
    {
        QString device;
        int code = 0;

        bool operator==(const Control&) const = default;
    };

    // Sends `code` to the driver named `device`: recorded, and true unless
    // the channel was told to fail.
    bool control(const QString& device, int code);

    // Every control code sent, in order, failed ones included.
    const QList<Control>& recorded() const { return m_recorded; }
    void clear() { m_recorded.clear(); }
    void setFailing(bool failing) { m_failing = failing; }

private:
    QList<Control> m_recorded;
    bool m_failing = false;
};

} // namespace brenvik
