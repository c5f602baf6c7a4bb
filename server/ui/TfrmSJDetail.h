// The member usage window "上机详细记录": the usage records of every member
// or of the one chosen in cbUsers ("(所有人)" or a card number), with the
// totals row, and deleting one member's records ("删除") or everybody's
// ("清空") behind the data-operation password. "删除" deletes only a card
// of the selector's list (a typed card number without records deletes
// nothing, and says so); with "(所有人)" shown it is "清空". Every deletion
// writes the event "删除会员上机记录" (the card or "(所有人)" and how many
// records) in the same transaction. Shown from the main window ("记录",
// "会员上机详细记录(&D)...") and from the member window's "详细".
//
// Controls (TfrmSJDetail.ui): cbUsers, btnRefresh "刷新", btnDel "删除",
// btnClear "清空", sgList.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Ui {
class TfrmSJDetail;
}

namespace brenvik {

class Dialogs;
class MemberUsage;
class ServerCore;
class UsageListModel;

class TfrmSJDetail : public QDialog
{
    Q_OBJECT

public:
    static QString everybody() { return QStringLiteral("(所有人)"); }
    static QString deletionEvent() { return QStringLiteral("删除会员上机记录"); }

    TfrmSJDetail(ServerCore& core, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmSJDetail() override;

    // Shows the window: the member list reloaded, and the records of the
    // card given (everybody's without one).
    void showUsage(const std::optional<QString>& cardId = std::nullopt);
    UsageListModel& model() { return *m_model; }

    void reloadMembers();
    void choose(const QString& entry);
    void refresh();
    void deleteClick();
    void clearClick();

private:
    std::optional<QString> chosenCard() const;
    void remove(const std::optional<QString>& cardId, const QString& question);

    ServerCore& m_core;
    Dialogs& m_dialogs;
    std::unique_ptr<MemberUsage> m_usage;
    std::unique_ptr<Ui::TfrmSJDetail> ui;
    UsageListModel* m_model = nullptr;
    QStringList m_cards; // the selector's card numbers, as last loaded
};

} // namespace brenvik
