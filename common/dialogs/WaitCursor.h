// The wait cursor while a window waits (for the data source, for libraries to
// load), for the scope of
// one call; release() lets it go early, before a message box is shown.
#pragma once

#include <QApplication>

namespace brenvik {

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { release(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void release()
    {
        if (m_held) {
            m_held = false;
            QApplication::restoreOverrideCursor();
        }
    }

private:
    bool m_held = true;
};

} // namespace brenvik
