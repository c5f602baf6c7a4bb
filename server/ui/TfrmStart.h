// The start dialog "开始计时": the operator opens a billed session on the
// selected computers (cash customer or member card, session type, deposit,
// time limit, remark), changes a running one ("修改上机时间"), and prints a
// ticket. The window collects and checks; SessionStart fills the rows,
// captures the prices and tells the computers.
//
// Wiring (one TfrmStart for the life of the main window, so that the deposit
// and the type keep their last values between sessions):
//
//   TfrmStart start(StartContext{computers, settings, registry, memberCards, dialogs, clock, core /* RoomServices */,
//                                nullptr /* default printer */, &dataSourceErrors},
//                   mainWindow);
//   "btnUp", "mnuDown", a double click on an idle row:  start.startSession(mainWindow->selectedNames());
//   "mnuChangeTime":                                    start.changeSession(selectedNames().value(0));
//   "mnuReopen":                                        start.reopenSession(selectedNames().value(0));
//                                   (or SessionStart::resend(row, room) with the row itself)
//
// memberCards is Server's one MemberCard (see MemberCard.h); it holds the data
// source, which may be null (every card then fails as the data source does).
//
// Controls (objectName, laid out in TfrmStart.ui): edtCardId, Label9
// "卡中余款：", Label8 "剩余机时：", Label10 "    折扣：", Label11 "有效期到:",
// edtMoney (deposit, yuan), edtSenc (limit in hours), edtTime (the limit in
// minutes, computed; not a tab stop), edtMemo, rbType1 "普通", rbType2 "上网",
// rbType3 "无限制", Button1 "确认" and Button2 "放弃" (the button box),
// Button3 "打印(&P)", Label6 (hint).
#pragma once

#include "server/room/SessionStart.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace Ui {
class TfrmStart;
}

namespace brenvik {

class Clock;
class ComputerList;
class DataSourceErrorReporter;
class Dialogs;
class EDataSourceError;
class MemberCard;
class Registry;
struct ServerSettings;

struct StartContext
{
    ComputerList& computers;
    const ServerSettings& settings; // prices, "需要密码", "结算方式", "CafeName": read at each use
    Registry& registry;             // "Type" under "\SOFTWARE\Velmora\Settings"
    MemberCard& memberCards;
    Dialogs& dialogs;
    const Clock& clock;
    RoomServices& room;          // commands to the computers and the state file
    QPrinter* printer = nullptr; // the ticket printer; null: the default printer
    // Where data-source failures are shown; null: a message box "ODBC Error".
    DataSourceErrorReporter* dataSourceErrors = nullptr;
};

class TfrmStart : public QDialog
{
    Q_OBJECT

public:
    enum class Mode
    {
        Start,
        Change
    };

    explicit TfrmStart(StartContext context, QWidget* parent = nullptr);
    ~TfrmStart() override;

    // Start a session on the named rows (the main window's selection):
    // refused with a message when one of them has a session; else the
    // dialog, reset, shown modally; on "确认" every row gets the session.
    // True when the sessions were started.
    bool startSession(const QStringList& rows);
    // "修改机时": the dialog prefilled from the row's session; on "确认" the
    // session takes the new fields and prices. Nothing happens for a row
    // without a session or of another type ("通宵"). True when changed.
    bool changeSession(const QString& row);
    // "重新开通": the row's session sent to its computer again.
    bool reopenSession(const QString& row);

    Mode mode() const { return m_mode; }
    // What the dialog holds now, as the rows would get it.
    SessionFields fields() const;
    // The checked type: "普通", "上网" or "无限制".
    QString sessionType() const;
    // The lines of the ticket for what the dialog holds now.
    QStringList ticketLines() const;
    // Prints the ticket (Button3); false when the printer could not start.
    bool printTicket();
    // Reading the card when the card field (or the remark) is left.
    void showCardInfo();

    SessionStart& sessions() { return m_sessions; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpButtons();
    void reset();
    void prefill(const ComputerEntry& row);
    void setSessionType(const QString& type);
    void resetInfoLabels();
    void typeClicked(int type);
    void edtSencChange();
    void Button1Click();
    bool acceptsKey(QLineEdit* edit, const QString& text) const;
    void reportDataSource(const EDataSourceError& error);
    QRadioButton* typeButton(int type) const;

    StartContext m_context;
    SessionStart m_sessions;
    Mode m_mode = Mode::Start;
    bool m_typeClicked = false;

    std::unique_ptr<Ui::TfrmStart> ui;
    QPushButton* m_button1 = nullptr; // "确认" in the button box
    QPushButton* m_button2 = nullptr; // "放弃" in the button box
};

} // namespace brenvik
