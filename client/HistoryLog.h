// Client's history log "Event.Log" of its data folder as the viewer
// ("历史记录") uses it: the history password that guards the viewer, reading
// the log and clearing it. The path comes from the data folder, never from
// the current folder, which a program started from the start menu changes.
#pragma once

#include <QString>
#include <QStringList>

namespace brenvik {

class ClientCore;

class HistoryLog
{
public:
    explicit HistoryLog(ClientCore& core);

    // Whether the viewer may open: yes when no history password is set
    // ("历史记录密码", read as it is now); otherwise it is asked for
    // (InputBoxEx, masked), and "放弃" or another answer keeps the viewer
    // closed. A value stored by an older version is replaced by its hash
    // once it matched.
    bool mayOpen();

    // The lines of the log; none when there is no log or it cannot be read.
    QStringList lines() const;
    // Deletes the log; true when it is gone.
    bool clear();

    QString path() const;

private:
    ClientCore& m_core;
};

} // namespace brenvik
