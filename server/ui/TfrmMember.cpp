/*
 * Shows the member cards in a grid backed by MemberListModel and drives every member action from
 * its buttons. Each handler reads the selected row, asks the operator through Dialogs, and runs
 * the MemberAccounts call inside guardDataSource. On success it replaces or removes a single grid
 * row, or reloads the whole list. The add, find and barcode dialogs are made once in the
 * constructor, and the find dialog calls back into search. A member checkout that settles reloads
 * the grid while the window is visible.
 */
#include "server/ui/TfrmMember.h"

#include "common/Clock.h"
#include "common/db/DataSourceErrorReporter.h"
#include "common/db/EDataSourceError.h"
#include "common/dialogs/Dialogs.h"
#include "common/dialogs/WaitCursor.h"
#include "common/excel/ExportGuard.h"
#include "common/excel/TOLEExcel.h"
#include "server/core/ServerCore.h"
#include "server/members/MemberListModel.h"
#include "server/room/Checkout.h"
#include "server/room/ComputerList.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/PasswordStep.h"
#include "server/ui/TfrmAddMember.h"
#include "server/ui/TfrmBarCode.h"
#include "server/ui/TfrmFind.h"
#include "server/ui/TfrmSJDetail.h"
#include "server/ui/TfrmZhengli.h"
#include "ui_TfrmMember.h"

#include <QHeaderView>
#include <QPushButton>

namespace brenvik {

namespace {

const QString AppTitle = QStringLiteral("Brenvik网管软件服务器端");
const QString ErrorTitle = QStringLiteral("错误");

// For example, a count of 12 gives the total-members text with 12 in it, followed by the hint that
// "刷新" shows every member again.
QString filteredText(qsizetype count)
{
    return QStringLiteral("总共有:") + QString::number(count) +
           QStringLiteral("个会员符合过滤要求,如果你需要查看所有会员,请按\"刷新\"按钮");
}

} // namespace

TfrmMember::TfrmMember(ServerCore& core, Services services, TfrmSJDetail& usage, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_services(services)
    , m_accounts(core.memberAccounts())
    , m_usage(usage)
    , ui(std::make_unique<Ui::TfrmMember>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    // The model is parented to the window, so Qt deletes it; the raw pointer is never freed here.
    m_model = new MemberListModel(this);
    ui->sgList->setModel(m_model);
    ui->sgList->verticalHeader()->hide();
    for (int column = 0; column < MemberListModel::ColumnCount; ++column) {
        ui->sgList->setColumnWidth(column, MemberListModel::width(column));
    }
    m_add = std::make_unique<TfrmAddMember>(m_accounts, m_services.dialogs, m_core.dataSourceErrors(), m_core.clock(),
                                            this);
    // The find dialog holds no rows of its own: each search it runs goes through this window's
    // search and moves the grid selection.
    m_find = std::make_unique<TfrmFind>(
        [this](const QString& name, const QString& card, bool fromStart) { return search(name, card, fromStart); },
        m_services.dialogs, this);

    connect(ui->btnRefresh, &QPushButton::clicked, this, &TfrmMember::loadAll);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmMember::addClick);
    connect(ui->btnDel, &QPushButton::clicked, this, &TfrmMember::deleteClick);
    connect(ui->btnModify, &QPushButton::clicked, this, &TfrmMember::modifyClick);
    connect(ui->sgList, &QAbstractItemView::doubleClicked, this, &TfrmMember::modifyClick);
    connect(ui->FlatSpeedButton1, &QPushButton::clicked, this, &TfrmMember::cleanUpClick);
    connect(ui->FlatSpeedButton7, &QPushButton::clicked, this, &TfrmMember::exportClick);
    connect(ui->btnPassword, &QPushButton::clicked, this, &TfrmMember::addMoneyClick);
    connect(ui->FlatSpeedButton6, &QPushButton::clicked, this, &TfrmMember::addMinutesClick);
    connect(ui->FlatSpeedButton2, &QPushButton::clicked, this, &TfrmMember::findClick);
    connect(ui->FlatSpeedButton3, &QPushButton::clicked, this, &TfrmMember::filterClick);
    connect(ui->btnFilter1, &QPushButton::clicked, this, [this] { totalsClick(MemberAccounts::Totals::Fees); });
    connect(ui->btnFilter2, &QPushButton::clicked, this, [this] { totalsClick(MemberAccounts::Totals::Minutes); });
    m_barcodes = std::make_unique<TfrmBarCode>(BarCodeContext{m_services.dialogs, m_services.printer}, this);
    connect(ui->FlatSpeedButton5, &QPushButton::clicked, this, &TfrmMember::barcodeClick);
    connect(ui->FlatSpeedButton4, &QPushButton::clicked, this, &TfrmMember::usageClick);
    // A card a checkout charged shows its new balance.
    connect(&m_core.checkout(), &Checkout::settled, this, [this](const QString&, bool member) {
        if (member && isVisible()) {
            loadAll();
        }
    });
}

TfrmMember::~TfrmMember() = default;

void TfrmMember::showMembers()
{
    show();
    raise();
    activateWindow();
    loadAll();
}

QString TfrmMember::statusText() const
{
    return ui->StatusBar1->text();
}

int TfrmMember::currentRow() const
{
    const QModelIndex current = ui->sgList->currentIndex();
    // A grid with rows but no current index counts as row 0, so the actions work on the first
    // card. An empty grid gives -1.
    return current.isValid() ? current.row() : (m_model->rowCount() > 0 ? 0 : -1);
}

void TfrmMember::selectRow(int row)
{
    // Both the selection and the current index are set, because currentRow reads the current index
    // and not the selection.
    ui->sgList->selectRow(row);
    ui->sgList->setCurrentIndex(m_model->index(row, 0));
}

const MemberRow* TfrmMember::current() const
{
    const int row = currentRow();
    // The pointer refers into the model's rows, so it holds only until the model's rows are next
    // replaced or removed.
    return row >= 0 && row < m_model->rowCount() ? &m_model->rows().at(row) : nullptr;
}

void TfrmMember::error(const QString& text, const QString& title)
{
    m_services.dialogs.message(text, title, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

void TfrmMember::loadAll()
{
    const WaitCursor wait;
    // When the load fails, the model keeps its previous rows and the status line is left as it
    // was. A missing totalRemain shows as an empty amount.
    guardDataSource(m_core.dataSourceErrors(), [this] {
        MemberListing listing = m_accounts.loadAll();
        const qsizetype count = listing.rows.size();
        m_model->setRows(std::move(listing.rows));
        ui->StatusBar1->setText(
            QStringLiteral("总共有:") + QString::number(count) + QStringLiteral("个会员, 所有会员余额总共为 ") +
            (listing.totalRemain ? listing.totalRemain->toString() : QString()) + QStringLiteral(" 元。"));
    });
    // Outside the guard, so even after a failed load the first remaining row is selected.
    if (m_model->rowCount() > 0) {
        selectRow(0);
    }
}

void TfrmMember::showFiltered(const QList<MemberRow>& rows)
{
    m_model->setRows(rows);
    ui->StatusBar1->setText(filteredText(rows.size()));
    if (!rows.isEmpty()) {
        selectRow(0);
    }
}

void TfrmMember::addClick()
{
    m_add->addMembers();
    loadAll();
}

void TfrmMember::modifyClick()
{
    const MemberRow* member = current();
    if (member == nullptr) {
        return;
    }
    const int row = currentRow();
    std::optional<MemberRow> stored;
    // The card is read again from the accounts by its card id, so the editor starts from the
    // stored data and not from the grid's copy. A failed read or a card that no longer exists ends
    // the edit silently.
    if (!guardDataSource(m_core.dataSourceErrors(), [&] { stored = m_accounts.find(member->cardId); }) || !stored) {
        return;
    }
    // The row index was taken before the editor opened, and only that grid row is replaced; there
    // is no full reload.
    if (m_add->editMember(*stored)) {
        m_model->replaceRow(row, *stored);
    }
}

void TfrmMember::deleteClick()
{
    const MemberRow* member = current();
    if (member == nullptr) {
        return;
    }
    if (!m_services.dialogs.question(QStringLiteral("是否真要删除\"") + member->userName + QStringLiteral("\"?"),
                                     QStringLiteral("确认"))) {
        return;
    }
    const int row = currentRow();
    // A data source error leaves both the card and the grid untouched. On success only that row
    // leaves the model, without reloading the list.
    try {
        m_accounts.remove(member->cardId);
    } catch (const EDataSourceError&) {
        error(QStringLiteral("在删除时出现错误."), ErrorTitle);
        return;
    }
    m_model->removeMember(row);
}

void TfrmMember::topUp(const QString& prompt, const TopUp& apply)
{
    const MemberRow* member = current();
    // Nothing is asked when no card is selected or the top-up password is refused.
    if (member == nullptr || !passwordGranted(m_core, m_services.dialogs, &ServerSettings::addMoneyPassword,
                                              QStringLiteral("请输入加钱、加机时密码:"))) {
        return;
    }
    // The card id and row are copied before the prompt, so the later steps do not go through the
    // row pointer, which loadAll may invalidate by replacing the model's rows.
    const QString cardId = member->cardId;
    const int row = currentRow();
    const QString text = m_services.dialogs.askText(prompt, Dialogs::InputMode::Text);
    if (text == Dialogs::cancelledText()) {
        return;
    }
    std::optional<MemberRow> after;
    // apply returns nullopt after it has shown its own error, and then the grid is left alone.
    // Otherwise the returned row replaces the grid row.
    if (guardDataSource(m_core.dataSourceErrors(), [&] { after = apply(cardId, text); }) && after) {
        m_model->replaceRow(row, *after);
    }
}

void TfrmMember::addMoneyClick()
{
    topUp(QStringLiteral("请输入要增加的钱的数量,如果要扣钱, 请输入负数. 单位:元"),
          [this](const QString& cardId, const QString& text) -> std::optional<MemberRow> {
              const std::optional<Money> amount = Money::parse(text);
              if (!amount) {
                  error(QStringLiteral("您输入的不是一个合法的数字, 操作不成功"), ErrorTitle);
                  return std::nullopt;
              }
              // The bounds are inclusive: exactly MaxYuan, or its negative, is accepted. A
              // negative amount deducts money from the card.
              if (*amount > Money::fromYuan(MemberAccounts::MaxYuan) ||
                  *amount < Money::fromYuan(-MemberAccounts::MaxYuan)) {
                  error(MemberAccounts::tooLargeText(), ErrorTitle);
                  return std::nullopt;
              }
              return m_accounts.addMoney(cardId, *amount);
          });
}

void TfrmMember::addMinutesClick()
{
    topUp(QStringLiteral("请输入要增加的机时的数量,如果要减少, 请输入负数. 单位:分钟"),
          [this](const QString& cardId, const QString& text) -> std::optional<MemberRow> {
              bool whole = false;
              // The text is trimmed first, so " 30 " adds 30 minutes. "12.5" is not a whole
              // number, so whole stays false and the error is shown.
              const qint64 minutes = text.trimmed().toLongLong(&whole);
              if (!whole) {
                  error(QStringLiteral("您输入的不是一个合法的整数, 操作不成功"), ErrorTitle);
                  return std::nullopt;
              }
              if (minutes > MemberAccounts::MaxMinutes || minutes < -MemberAccounts::MaxMinutes) {
                  error(MemberAccounts::tooLargeText(), ErrorTitle);
                  return std::nullopt;
              }
              return m_accounts.addMinutes(cardId, minutes);
          });
}

void TfrmMember::cleanUpClick()
{
    // Cards in a running session stay: their checkout charges them.
    QStringList inSession;
    // Sessions without a card id are not member sessions and protect nothing.
    for (const ComputerEntry* row : m_core.computers().sessions()) {
        if (!row->cardId.isEmpty()) {
            inSession << row->cardId;
        }
    }
    MemberAccounts::CleanUp preview;
    // The preview uses the same session list as the later cleanUp, so the counts in the question
    // match what will be deleted.
    if (!guardDataSource(m_core.dataSourceErrors(), [&] { preview = m_accounts.cleanUpPreview(inSession); })) {
        return;
    }
    // The question comes before the password, so declining never asks for the password.
    if (!m_services.dialogs.question(
            QStringLiteral("这个操作将删除所有超过使用时限或者卡上机时小于10分钟或者卡上没有余款的所有会员卡,是否继续?"
                           "\n(将删除") +
                QString::number(preview.cards) + QStringLiteral("张会员卡，卡上余额共") + preview.remain.toString() +
                QStringLiteral("元)"),
            QStringLiteral("询问"))) {
        return;
    }
    if (!passwordGranted(m_core, m_services.dialogs, &ServerSettings::dataDeletionPassword,
                         QStringLiteral("请输入清空历史数据密码:"))) {
        return;
    }
    int removed = 0;
    // The grid is reloaded only after a successful cleanup, and the removed count comes from
    // cleanUp, not from the preview.
    if (!guardDataSource(m_core.dataSourceErrors(), [&] { removed = m_accounts.cleanUp(inSession); })) {
        return;
    }
    loadAll();
    m_services.dialogs.message(QStringLiteral("共有") + QString::number(removed) + QStringLiteral("个记录被删除"),
                               QStringLiteral("整理成功"), Dialogs::Icon::Information, Dialogs::Buttons::Ok);
}

void TfrmMember::exportClick()
{
    if (!m_services.dialogs.question(QStringLiteral("使用这个功能将把显示出来的会员资料导出到 "
                                                    "Excel中，但是，您必须安装了Excel才能使用这个功能。是否继续？"),
                                     AppTitle)) {
        return;
    }
    TOLEExcel excel(m_core.dataFolder(), m_core.clock(), m_services.launcher);
    excel.start();
    if (!excel.connected()) {
        return;
    }
    // Only the rows the grid currently shows are exported, filtered or not. The workbook is made
    // visible only after the grid has been written.
    guardExport(m_services.dialogs, [&] {
        excel.exportGrid(m_model->grid());
        excel.setVisible(true);
    });
}

bool TfrmMember::search(const QString& name, const QString& card, bool fromStart)
{
    // A continued search starts just after the selected row: with row 3 selected, the model is
    // searched from row 4.
    const int start = fromStart ? 0 : currentRow() + 1;
    // A search from the start selects row 0 first, so a search that finds nothing leaves the first
    // row selected.
    if (fromStart && m_model->rowCount() > 0) {
        selectRow(0);
    }
    const int found = m_model->find(start, name, card);
    if (found < 0) {
        return false;
    }
    selectRow(found);
    return true;
}

void TfrmMember::barcodeClick()
{
    // The cards the grid shows, in its order (a filtered grid prints only those).
    QStringList shown;
    for (const MemberRow& row : m_model->rows()) {
        shown << row.cardId;
    }
    const MemberRow* member = current();
    // An empty card id means no card is preselected in the barcode dialog.
    m_barcodes->open(shown, member != nullptr ? member->cardId : QString());
}

void TfrmMember::usageClick()
{
    const MemberRow* member = current();
    // nullopt asks the usage window for everyone's records.
    m_usage.showUsage(member != nullptr ? std::optional<QString>(member->cardId) : std::nullopt);
}

void TfrmMember::findClick()
{
    m_find->findMembers();
}

void TfrmMember::filterClick()
{
    // The filter dialog gets today's date from the core clock. A cancelled dialog, or one with no
    // criterion set, changes nothing.
    TfrmZhengli dialog(m_core.clock().now().date(), this);
    const std::optional<TfrmZhengli::Filter> chosen = dialog.chooseFilter();
    if (!chosen || !chosen->any()) {
        return;
    }
    QList<MemberRow> rows;
    if (guardDataSource(m_core.dataSourceErrors(),
                        [&] { rows = m_accounts.filter(chosen->jingban, chosen->from, chosen->to); })) {
        showFiltered(rows);
    }
}

void TfrmMember::totalsClick(MemberAccounts::Totals which)
{
    const QString text = m_services.dialogs.askText(which == MemberAccounts::Totals::Fees
                                                        ? QStringLiteral("输入要过滤出的累计上机金额下限：")
                                                        : QStringLiteral("输入要过滤出的累计上机时间下限："),
                                                    Dialogs::InputMode::Text);
    // Cancel and an empty answer both end the filter quietly, with no error, unlike the top-ups.
    if (text == Dialogs::cancelledText() || text.isEmpty()) {
        return;
    }
    const std::optional<Money> floor = Money::parse(text);
    if (!floor) {
        error(QStringLiteral("您输入的不是一个合法的数字, 操作不成功"), ErrorTitle);
        return;
    }
    QList<MemberRow> rows;
    // The result replaces the grid through showFiltered; a data source error leaves the grid as it
    // was.
    if (guardDataSource(m_core.dataSourceErrors(), [&] { rows = m_accounts.totalsAtLeast(which, *floor); })) {
        showFiltered(rows);
    }
}

} // namespace brenvik
