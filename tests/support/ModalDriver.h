// Answers modal windows from inside their own event loop: each step runs on
// the next modal window to appear, so a test can work a box that the code
// under test shows with exec() and only returns from once it is closed.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace brenvik::test {

class ModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget* modal)>;

    // Starts watching at once; create it before the call that shows the box.
    explicit ModalDriver(std::vector<Step> steps);

    // Every step ran.
    bool finished() const { return m_next == m_steps.size(); }
    // Titles of modal windows that stayed open with no step left for them;
    // the driver closed them so that the test fails instead of hanging.
    const QStringList& leftOpen() const { return m_leftOpen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QPointer<QWidget> m_lastStepped;
    QPointer<QWidget> m_lingering;
    QElapsedTimer m_lingeringSince;
    QStringList m_leftOpen;
};

} // namespace brenvik::test
