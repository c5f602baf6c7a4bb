// SIGINT and SIGTERM as a Qt signal on the thread of the event loop, so that
// a program asked to stop can leave as it does on its own (withdraw from the
// network, save its state) instead of dying where it stands.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace brenvik {

class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Catches SIGINT and SIGTERM from now on. One instance per program.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool valid() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace brenvik
