// Client's main window: the café PC's desktop, covering the screen below the
// taskbar, with the room name and the computer name. It is handed the core
// and shows what the core says: its notices while the PC is not locked, its
// network errors, its settings. Closing it ends Client when the core allows.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace Ui {
class TbutForm;
}

namespace brenvik {

class ClientCore;
class Dialogs;

class TbutForm : public QWidget
{
    Q_OBJECT

public:
    TbutForm(ClientCore& core, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TbutForm() override;

    bool HeadlessMode() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applySettings();
    void noticeReceived(const QString& text);
    void networkError(const QString& text);
    void placeOnScreen();
    void placeLabels();

    ClientCore& m_core;
    Dialogs& m_dialogs;
    std::unique_ptr<Ui::TbutForm> ui;
    QPixmap m_background;
    QString m_roomLink;
};

} // namespace brenvik
