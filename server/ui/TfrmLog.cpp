/*
 * Shows the event log through an EventLogModel fed by the EventLogList m_list, which holds the
 * period, filter and sort. Each control that changes one of them hands the change to m_list and
 * then calls refresh, which reloads the records under the data-source guard. Deleting goes through
 * the data-deletion password and a question first; printing and export both work from the model's
 * current records, so they cover what is shown.
 */
#include "server/ui/TfrmLog.h"

#include "common/db/DataSourceErrorReporter.h"
#include "common/dialogs/Dialogs.h"
#include "common/dialogs/WaitCursor.h"
#include "common/excel/ExportGuard.h"
#include "common/excel/TOLEExcel.h"
#include "server/core/ServerCore.h"
#include "server/records/EventLogModel.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/PasswordStep.h"
#include "server/ui/ServerRecords.h"
#include "server/ui/TicketPrinter.h"
#include "ui_TfrmLog.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>

namespace brenvik {

namespace {

const QString AppTitle = QStringLiteral("Brenvik网管软件服务器端");

// Whether widget lies in panel, a combo box's open list included (a window
// of its own, but a child of its combo box).
bool within(const QWidget* panel, const QWidget* widget)
{
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (widget == panel) {
            return true;
        }
    }
    return false;
}

} // namespace

TfrmLog::TfrmLog(ServerCore& core, Services services, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_services(services)
    , m_list(serverRecordsContext(core))
    , ui(std::make_unique<Ui::TfrmLog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    m_model = new EventLogModel(this);
    ui->lvLog->setModel(m_model);
    ui->lvLog->verticalHeader()->hide();
    ui->lvLog->horizontalHeader()->setSectionsClickable(true);
    ui->lvLog->horizontalHeader()->setStretchLastSection(true);
    ui->lvLog->setColumnWidth(0, 180);
    ui->lvLog->setColumnWidth(1, 150);
    // Set before the signals are connected below, so filling the pickers does not trigger
    // periodChanged and a load.
    ui->dtp1->setDateTime(m_list.period().start);
    ui->dtp2->setDateTime(m_list.period().end);
    ui->pnlFilter->hide();

    connect(ui->dtp1, &QDateTimeEdit::dateTimeChanged, this, &TfrmLog::periodChanged);
    connect(ui->dtp2, &QDateTimeEdit::dateTimeChanged, this, &TfrmLog::periodChanged);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TfrmLog::refresh);
    connect(ui->FlatSpeedButton2, &QPushButton::clicked, this, &TfrmLog::clearClick);
    connect(ui->FlatSpeedButton3, &QPushButton::clicked, this, &TfrmLog::deleteClick);
    connect(ui->FlatSpeedButton1, &QPushButton::clicked, this, &TfrmLog::filterClick);
    connect(ui->FlatButton2, &QPushButton::clicked, this, &TfrmLog::printClick);
    connect(ui->FlatSpeedButton7, &QPushButton::clicked, this, &TfrmLog::exportClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmLog::confirmFilter);
    // Clicking a heading re-sorts in m_list and reloads, rather than using the view's own sorting.
    connect(ui->lvLog->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmLog::sortByColumn);

    // Typing into a combo box or choosing in it picks its filter; opening
    // its list loads the period's values.
    const struct
    {
        ChoiceComboBox* combo;
        QRadioButton* radio;
        EventFilter::Kind kind;
    } choices[] = {{ui->cbInclud, ui->r2, EventFilter::Kind::EventContains},
                   {ui->cbUser, ui->r3, EventFilter::Kind::OperatorIs},
                   {ui->cbMemo, ui->r4, EventFilter::Kind::RemarkContains}};
    for (const auto& choice : choices) {
        QRadioButton* radio = choice.radio;
        connect(choice.combo->lineEdit(), &QLineEdit::textEdited, radio, [radio] { radio->setChecked(true); });
        connect(choice.combo, &QComboBox::activated, radio, [radio] { radio->setChecked(true); });
        connect(choice.combo, &ChoiceComboBox::popupAboutToShow, this,
                [this, combo = choice.combo, kind = choice.kind] { fillChoices(combo, kind); });
    }
    // The application's focus signal is used because the panel must notice the focus moving to any
    // widget, not only its own; with this as context, the connection ends with the window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

TfrmLog::~TfrmLog() = default;

void TfrmLog::showLog()
{
    // raise and activateWindow bring an already visible window to the front before reloading.
    show();
    raise();
    activateWindow();
    refresh();
}

void TfrmLog::refresh()
{
    const WaitCursor wait;
    guardDataSource(m_core.dataSourceErrors(), [&] { m_model->setRecords(m_list.load()); });
}

void TfrmLog::periodChanged()
{
    // Both pickers are read together, so changing either one reloads with the full new period.
    m_list.setPeriod({ui->dtp1->dateTime(), ui->dtp2->dateTime()});
    refresh();
}

void TfrmLog::sortByColumn(int column)
{
    m_list.sortBy(column);
    refresh();
}

void TfrmLog::filterClick()
{
    if (ui->pnlFilter->isVisible()) {
        ui->pnlFilter->hide();
        return;
    }
    ui->pnlFilter->show();
    // Moving the focus into the panel matters: focusChanged hides the panel as soon as the focus
    // lands outside it.
    for (QRadioButton* radio : {ui->r1, ui->r2, ui->r3, ui->r4}) {
        if (radio->isChecked()) {
            radio->setFocus();
        }
    }
}

void TfrmLog::focusChanged(QWidget* now)
{
    // The panel closes when the operator goes elsewhere (not when the
    // program loses the focus).
    if (now != nullptr && ui->pnlFilter->isVisible() && !within(ui->pnlFilter, now)) {
        ui->pnlFilter->hide();
    }
}

void TfrmLog::confirmFilter()
{
    ui->pnlFilter->hide();
    // With r1 checked none of the branches run, and m_list gets a default-constructed EventFilter.
    EventFilter filter;
    if (ui->r2->isChecked()) {
        filter = {EventFilter::Kind::EventContains, ui->cbInclud->currentText()};
    } else if (ui->r3->isChecked()) {
        filter = {EventFilter::Kind::OperatorIs, ui->cbUser->currentText()};
    } else if (ui->r4->isChecked()) {
        filter = {EventFilter::Kind::RemarkContains, ui->cbMemo->currentText()};
    }
    m_list.setFilter(filter);
    refresh();
}

void TfrmLog::fillChoices(ChoiceComboBox* combo, EventFilter::Kind kind)
{
    const WaitCursor wait;
    QStringList values;
    // The combo's choices are replaced only when loading succeeded; after a data-source error it
    // keeps its old list.
    if (guardDataSource(m_core.dataSourceErrors(), [&] { values = m_list.choices(kind); })) {
        combo->setChoices(values);
    }
}

void TfrmLog::deleteRecords(const QString& question, const std::function<void()>& work)
{
    // A refused password or a no to the question returns before anything is deleted; the password
    // check comes first.
    if (!passwordGranted(m_core, m_services.dialogs, &ServerSettings::dataDeletionPassword,
                         QStringLiteral("请输入清空历史数据密码:")) ||
        !m_services.dialogs.question(question, QStringLiteral("询问"))) {
        return;
    }
    // The reload runs even when the deletion hit a data-source error, so the list shows what
    // remains.
    guardDataSource(m_core.dataSourceErrors(), work);
    refresh();
}

void TfrmLog::clearClick()
{
    deleteRecords(QStringLiteral("是否真要删除所有的日志记录?"), [&] { m_list.clearAll(); });
}

void TfrmLog::deleteClick()
{
    deleteRecords(QStringLiteral("是否真要删除被过滤出来的这些日志记录?"), [&] { m_list.removeShown(); });
}

void TfrmLog::printClick()
{
    if (!m_services.dialogs.question(
            QStringLiteral("现在要开始打印您的本机日志,请准备好打印机.如果不想打印了,请单击\"取消\"."), AppTitle)) {
        return;
    }
    // Prints the records now in the model, so the printout matches the filtered and sorted view.
    TicketPrinter::printWaitingOrSay(m_services.printer, QStringLiteral("本机日志"),
                                     m_list.printLines(m_model->records(), m_core.settings().cafeName),
                                     m_services.dialogs, 12);
}

void TfrmLog::exportClick()
{
    if (!m_services.dialogs.question(QStringLiteral("使用这个功能将把显示出来的本机日志导出到 "
                                                    "Excel中，但是，您必须安装了Excel才能使用这个功能。是否继续？"),
                                     AppTitle)) {
        return;
    }
    // start may fail to reach Excel; connected() tells, and nothing is written then.
    TOLEExcel excel(m_core.dataFolder(), m_core.clock(), m_services.launcher);
    excel.start();
    if (!excel.connected()) {
        return;
    }
    guardExport(m_services.dialogs, [&] {
        const QList<EventRecord>& records = m_model->records();
        // Cells are addressed from 1, with the column first: record 0, column 0 lands in cell (1,
        // 1), and the last column at ColumnCount.
        for (qsizetype row = 0; row < records.size(); ++row) {
            for (int column = 0; column < EventLogList::ColumnCount; ++column) {
                excel.setCell(column + 1, static_cast<int>(row) + 1, records.at(row).text(column));
            }
        }
        // The workbook is shown only after all cells are written, still inside the export guard.
        excel.setVisible(true);
    });
}

} // namespace brenvik
