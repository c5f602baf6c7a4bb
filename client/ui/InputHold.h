// Holds the keyboard and the mouse for one window (the lock screen while the
// PC is locked), trying again for a while when the windowing system refuses
// at first (a window not mapped yet, another program's grab). Platforms
// without a display (tests, headless runs) have no input to hold.
#pragma once

#include <QObject>

#include <functional>

class QTimer;
class QWidget;

namespace brenvik {

class InputHold : public QObject
{
    Q_OBJECT

public:
    // wanted says whether the window should hold the input now.
    InputHold(QWidget& window, std::function<bool()> wanted);

    void hold();
    void release();

    static constexpr int RetryMs = 250;
    static constexpr int Tries = 40;

private:
    void tryHold();

    QWidget& m_window;
    std::function<bool()> m_wanted;
    QTimer* m_retry = nullptr;
    int m_tries = 0;
};

} // namespace brenvik
