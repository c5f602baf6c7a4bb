/*
 * Window for the list of additional-charge sales. Each control changes SalesList's period, sort or
 * filter and then calls refresh(). refresh() reloads the listing through SalesList::load() into
 * SalesListModel and takes the status line from that listing. Every data-source call runs inside
 * guardDataSource with the core's error reporter. Deletions pass the password step and a question
 * before their work runs, and the list is reloaded after. Printing and export use the rows the
 * model holds from the last refresh and do not load the list again.
 */
#include "server/ui/TfrmAttList.h"

#include "common/db/DataSourceErrorReporter.h"
#include "common/dialogs/Dialogs.h"
#include "common/dialogs/WaitCursor.h"
#include "common/excel/ExportGuard.h"
#include "common/excel/TOLEExcel.h"
#include "server/core/ServerCore.h"
#include "server/records/SalesListModel.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/PasswordStep.h"
#include "server/ui/ServerRecords.h"
#include "server/ui/TicketPrinter.h"
#include "ui_TfrmAttList.h"

#include <QHeaderView>
#include <QLineEdit>

namespace brenvik {

namespace {

const QString AppTitle = QStringLiteral("Brenvik网管软件服务器端");

} // namespace

// m_list is built from serverRecordsContext(core) in the initializer list, so its period already
// exists when the date editors are filled below.
TfrmAttList::TfrmAttList(ServerCore& core, Services services, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_services(services)
    , m_list(serverRecordsContext(core))
    , ui(std::make_unique<Ui::TfrmAttList>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    // The model is parented to the window, which owns and frees it; the header keeps only the raw
    // pointer.
    m_model = new SalesListModel(this);
    ui->lvLog->setModel(m_model);
    ui->lvLog->verticalHeader()->hide();
    ui->lvLog->horizontalHeader()->setSectionsClickable(true);
    ui->lvLog->setColumnWidth(0, 160);
    ui->lvLog->setColumnWidth(1, 150);
    // The editors are filled before their dateTimeChanged signals are connected, so setting them
    // here does not call periodChanged() or load the list.
    ui->dtp1->setDateTime(m_list.period().start);
    ui->dtp2->setDateTime(m_list.period().end);
    // The filter panel stays hidden until "过滤" toggles it.
    ui->pnlFilter->hide();

    connect(ui->dtp1, &QDateTimeEdit::dateTimeChanged, this, &TfrmAttList::periodChanged);
    connect(ui->dtp2, &QDateTimeEdit::dateTimeChanged, this, &TfrmAttList::periodChanged);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TfrmAttList::refresh);
    connect(ui->FlatSpeedButton2, &QPushButton::clicked, this, &TfrmAttList::clearClick);
    connect(ui->FlatSpeedButton3, &QPushButton::clicked, this, &TfrmAttList::deleteClick);
    connect(ui->FlatSpeedButton1, &QPushButton::clicked, this, &TfrmAttList::filterClick);
    connect(ui->FlatButton2, &QPushButton::clicked, this, &TfrmAttList::printClick);
    connect(ui->FlatSpeedButton7, &QPushButton::clicked, this, &TfrmAttList::exportClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmAttList::confirmFilter);
    connect(ui->lvLog->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmAttList::sortByColumn);

    // Typing into a combo box picks its filter; opening its list loads the
    // period's values.
    const struct
    {
        // Each entry ties a combo box to its radio button and to the filter kind that
        // confirmFilter() builds from it; r1 has no entry because it carries no value.
        ChoiceComboBox* combo;
        QRadioButton* radio;
        SalesFilter::Kind kind;
    } choices[] = {{ui->cbInclud, ui->r2, SalesFilter::Kind::ItemContains},
                   {ui->cbUser, ui->r3, SalesFilter::Kind::OperatorIs}};
    for (const auto& choice : choices) {
        QRadioButton* radio = choice.radio;
        // textEdited fires only on the user's typing, not when code sets the text, so only the
        // operator's input checks the radio button.
        connect(choice.combo->lineEdit(), &QLineEdit::textEdited, radio, [radio] { radio->setChecked(true); });
        connect(choice.combo, &QComboBox::activated, radio, [radio] { radio->setChecked(true); });
        // The choices are fetched each time the list opens, so they follow the period and data
        // current at that moment.
        connect(choice.combo, &ChoiceComboBox::popupAboutToShow, this,
                [this, combo = choice.combo, kind = choice.kind] { fillChoices(combo, kind); });
    }
}

TfrmAttList::~TfrmAttList() = default;

void TfrmAttList::showSales()
{
    // The list is reloaded before the window appears, and raise/activateWindow bring the non-modal
    // window forward if it is already open behind others.
    refresh();
    show();
    raise();
    activateWindow();
}

QString TfrmAttList::statusText() const
{
    return ui->StatusBar1->text();
}

void TfrmAttList::refresh()
{
    const WaitCursor wait;
    // The model and the status line change together inside the guard; the status text is read from
    // the listing that was just set.
    guardDataSource(m_core.dataSourceErrors(), [&] {
        m_model->setListing(m_list.load());
        ui->StatusBar1->setText(m_model->listing().statusText());
    });
}

void TfrmAttList::periodChanged()
{
    // The period is read from both editors, so changing either one reloads the whole list with the
    // new range.
    m_list.setPeriod({ui->dtp1->dateTime(), ui->dtp2->dateTime()});
    refresh();
}

void TfrmAttList::sortByColumn(int column)
{
    // SalesList keeps the sort and the rows are reloaded in that order; the model does not sort
    // them itself.
    m_list.sortBy(column);
    refresh();
}

void TfrmAttList::filterClick()
{
    // A second click on "过滤" hides the panel without changing the filter.
    if (ui->pnlFilter->isVisible()) {
        ui->pnlFilter->hide();
        return;
    }
    ui->pnlFilter->show();
    ui->pnlFilter->setFocus();
    // Focus moves to whichever radio button is checked; when none is checked it stays on the
    // panel.
    for (QRadioButton* radio : {ui->r1, ui->r2, ui->r3}) {
        if (radio->isChecked()) {
            radio->setFocus();
        }
    }
}

void TfrmAttList::confirmFilter()
{
    ui->pnlFilter->hide();
    // When r1 or no radio is checked, the filter stays default-constructed.
    SalesFilter filter;
    if (ui->r2->isChecked()) {
        filter = {SalesFilter::Kind::ItemContains, ui->cbInclud->currentText()};
    } else if (ui->r3->isChecked()) {
        filter = {SalesFilter::Kind::OperatorIs, ui->cbUser->currentText()};
    }
    // The new filter takes effect through a full reload, the same way a period change does.
    m_list.setFilter(filter);
    refresh();
}

void TfrmAttList::fillChoices(ChoiceComboBox* combo, SalesFilter::Kind kind)
{
    const WaitCursor wait;
    QStringList values;
    // The combo box gets new values only when guardDataSource returns true; otherwise it keeps its
    // previous choices.
    if (guardDataSource(m_core.dataSourceErrors(), [&] { values = m_list.choices(kind); })) {
        combo->setChoices(values);
    }
}

void TfrmAttList::deleteRecords(const QString& question, const std::function<void()>& work)
{
    // The operands short-circuit: the question is asked only after the password is granted. A
    // refusal at either step deletes nothing and does not reload.
    if (!passwordGranted(m_core, m_services.dialogs, &ServerSettings::dataDeletionPassword,
                         QStringLiteral("请输入清空历史数据密码:")) ||
        !m_services.dialogs.question(question, QStringLiteral("询问"))) {
        return;
    }
    // The list is reloaded after the work whether or not the guard caught a failure, so the view
    // shows what is actually stored.
    guardDataSource(m_core.dataSourceErrors(), work);
    refresh();
}

void TfrmAttList::clearClick()
{
    // clearAll() removes every record, whatever the filter; deleteClick() removes only the rows
    // the current filter shows.
    deleteRecords(QStringLiteral("是否真要删除所有的日志记录?"), [&] { m_list.clearAll(); });
}

void TfrmAttList::deleteClick()
{
    deleteRecords(QStringLiteral("是否真要删除被过滤出来的这些日志记录?"), [&] { m_list.removeShown(); });
}

void TfrmAttList::printClick()
{
    if (!m_services.dialogs.question(
            QStringLiteral("现在要开始打印您的附加费用使用清单,请准备好打印机.如果不想打印了,请单击\"取消\"."),
            AppTitle)) {
        return;
    }
    // The printout lines come from the model's current rows plus the café name from the settings;
    // 12 is passed through unchanged.
    TicketPrinter::printWaitingOrSay(m_services.printer, QStringLiteral("附加费用使用清单"),
                                     m_list.printLines(m_model->listing().rows, m_core.settings().cafeName),
                                     m_services.dialogs, 12);
}

void TfrmAttList::exportClick()
{
    if (!m_services.dialogs.question(QStringLiteral("使用这个功能将把显示出来的本机日志导出到 "
                                                    "Excel中，但是，您必须安装了Excel才能使用这个功能。是否继续？"),
                                     AppTitle)) {
        return;
    }
    // The workbook automation is started first; when it fails to connect, this method returns
    // without writing anything.
    TOLEExcel excel(m_core.dataFolder(), m_core.clock(), m_services.launcher);
    excel.start();
    if (!excel.connected()) {
        return;
    }
    guardExport(m_services.dialogs, [&] {
        const QList<SaleRecord>& rows = m_model->listing().rows;
        // Cells are 1-based and setCell takes the column first: the value of row 2, column 3 goes
        // to setCell(4, 3).
        for (qsizetype row = 0; row < rows.size(); ++row) {
            for (int column = 0; column < SalesList::ColumnCount; ++column) {
                excel.setCell(column + 1, static_cast<int>(row) + 1, rows.at(row).text(column));
            }
        }
        // The workbook becomes visible only after every cell is written, and this happens inside
        // the export guard.
        excel.setVisible(true);
    });
}

} // namespace brenvik
