/*
 * Shows member usage records for one card or for everyone, and deletes them behind a password and
 * a confirmation. The card selector is filled from MemberUsage and remembered in m_cards, which
 * deleteClick checks against. chosenCard turns the selector's text into a card, or nullopt for
 * everyone, and that value drives both refresh and remove. After a deletion the selector is reset
 * to everyone and both the list and the records are reloaded.
 */
#include "server/ui/TfrmSJDetail.h"

#include "common/db/DataSourceErrorReporter.h"
#include "common/dialogs/Dialogs.h"
#include "common/dialogs/WaitCursor.h"
#include "server/core/ServerCore.h"
#include "server/members/MemberUsage.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/PasswordStep.h"
#include "ui_TfrmSJDetail.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

namespace brenvik {

namespace {

const QString AppTitle = QStringLiteral("Brenvik网管软件服务器端");

} // namespace

TfrmSJDetail::TfrmSJDetail(ServerCore& core, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_dialogs(dialogs)
    , m_usage(std::make_unique<MemberUsage>(core.memberCards()))
    , ui(std::make_unique<Ui::TfrmSJDetail>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    m_model = new UsageListModel(this);
    ui->sgList->setModel(m_model);
    ui->sgList->verticalHeader()->hide();
    // Picking an entry loads its records at once; typing a card number waits for "刷新".
    connect(ui->cbUsers, &QComboBox::textActivated, this, &TfrmSJDetail::choose);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TfrmSJDetail::refresh);
    connect(ui->btnDel, &QPushButton::clicked, this, &TfrmSJDetail::deleteClick);
    connect(ui->btnClear, &QPushButton::clicked, this, &TfrmSJDetail::clearClick);
}

TfrmSJDetail::~TfrmSJDetail() = default;

void TfrmSJDetail::showUsage(const std::optional<QString>& cardId)
{
    show();
    raise();
    activateWindow();
    // The list is reloaded before the card text is set, so the selector offers the current cards
    // when the card's records load.
    reloadMembers();
    ui->cbUsers->setEditText(cardId.value_or(everybody()));
    refresh();
}

void TfrmSJDetail::reloadMembers()
{
    QStringList cards;
    // On a data source error, both the selector and m_cards keep their previous contents.
    if (!guardDataSource(m_core.dataSourceErrors(), [&] { cards = m_usage->cards(); })) {
        return;
    }
    m_cards = cards;
    // clear() would empty the edit text, so the shown text is saved and put back afterwards.
    const QString shown = ui->cbUsers->currentText();
    ui->cbUsers->clear();
    ui->cbUsers->addItem(everybody());
    ui->cbUsers->addItems(cards);
    ui->cbUsers->setEditText(shown.isEmpty() ? everybody() : shown);
}

std::optional<QString> TfrmSJDetail::chosenCard() const
{
    const QString text = ui->cbUsers->currentText();
    // An empty selector and the everyone entry both mean no card filter.
    if (text.isEmpty() || text == everybody()) {
        return std::nullopt;
    }
    return text;
}

void TfrmSJDetail::choose(const QString& entry)
{
    ui->cbUsers->setEditText(entry);
    refresh();
}

void TfrmSJDetail::refresh()
{
    const WaitCursor wait;
    // An empty selector is shown as the everyone entry, which is what chosenCard then loads.
    if (ui->cbUsers->currentText().isEmpty()) {
        ui->cbUsers->setEditText(everybody());
    }
    guardDataSource(m_core.dataSourceErrors(), [&] { m_model->setListing(m_usage->records(chosenCard())); });
}

void TfrmSJDetail::remove(const std::optional<QString>& cardId, const QString& question)
{
    // Both steps must pass: a refused password or a "No" answer deletes nothing, and the question
    // is not asked after a refused password.
    if (!passwordGranted(m_core, m_dialogs, &ServerSettings::dataDeletionPassword,
                         QStringLiteral("请输入数据操作数据密码:")) ||
        !m_dialogs.question(question, AppTitle)) {
        return;
    }
    // The deletion and its trace stay or go together: when the event row
    // cannot be written (writeEvent has shown why), nothing is deleted.
    struct TraceNotWritten
    {};
    const QString who = cardId.value_or(everybody());
    bool deleted = false;
    try {
        deleted = guardDataSource(m_core.dataSourceErrors(), [&] {
            // The callback receives the number of records removed. Its throw unwinds out of remove
            // and guardDataSource and is caught below, which keeps deleted false.
            m_usage->remove(cardId, [&](int removed) {
                if (!m_core.writeEvent(deletionEvent(), QStringLiteral("%1, %2 条").arg(who, QString::number(removed)),
                                       Money())) {
                    throw TraceNotWritten();
                }
            });
        });
    } catch (const TraceNotWritten&) {
        deleted = false;
    }
    if (!deleted) {
        return;
    }
    // The deleted card drops out of the reloaded list, so the view returns to everyone.
    ui->cbUsers->setEditText(everybody());
    reloadMembers();
    refresh();
}

void TfrmSJDetail::deleteClick()
{
    const std::optional<QString> card = chosenCard();
    if (!card) {
        clearClick(); // everybody shown: the same as "清空"
        return;
    }
    if (!m_cards.contains(*card)) {
        // A typed number the list does not offer has no records to delete.
        m_dialogs.message(QStringLiteral("卡号\"%1\"没有上机记录，没有删除任何数据。").arg(*card), AppTitle,
                          Dialogs::Icon::Information, Dialogs::Buttons::Ok);
        return;
    }
    remove(card, QStringLiteral("是否真要删除选中的这个人的所有上机数据?"));
}

void TfrmSJDetail::clearClick()
{
    remove(std::nullopt, QStringLiteral("是否真要删除所有人的上机数据?"));
}

} // namespace brenvik
