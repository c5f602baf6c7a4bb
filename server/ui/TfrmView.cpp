/*
 * Drives the window's two uses. The constructor sets the pickers to the whole of today and wires
 * the buttons. showIncome puts the summary behind the settings password and computes it at once,
 * while showText reuses the memo with the pickers hidden. countClick and printClick both work only
 * on the memo's text.
 */
#include "server/ui/TfrmView.h"

#include "common/Clock.h"
#include "common/db/DataSourceErrorReporter.h"
#include "common/db/ValueBinding.h"
#include "common/dialogs/Dialogs.h"
#include "common/dialogs/WaitCursor.h"
#include "server/core/ServerCore.h"
#include "server/records/IncomeSummary.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/PasswordStep.h"
#include "server/ui/TicketPrinter.h"
#include "ui_TfrmView.h"

#include <QFontDatabase>
#include <QPushButton>

namespace brenvik {

namespace {

const QString AppTitle = QStringLiteral("Brenvik网管软件服务器端");
constexpr int ReportPointSize = 12;

} // namespace

TfrmView::TfrmView(ServerCore& core, Services services, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_services(services)
    , ui(std::make_unique<Ui::TfrmView>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    const QDate today = m_core.clock().today();
    ui->dtpStartDate->setDate(today);
    ui->dtpEndDate->setDate(today);
    ui->dtpTime1->setTime(QTime(0, 0, 0));
    ui->dtpTime2->setTime(QTime(23, 59, 59));
    // The summary's labels line up their values with blanks.
    ui->Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(ui->btnCount, &QPushButton::clicked, this, &TfrmView::countClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TfrmView::printClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TfrmView::close);
}

TfrmView::~TfrmView() = default;

bool TfrmView::showIncome()
{
    if (!passwordGranted(m_core, m_services.dialogs, &ServerSettings::settingsPassword,
                         QStringLiteral("请输入进入设置程序密码以便进入查看统计界面:"))) {
        return false;
    }
    ui->pnlPeriod->show();
    // Cleared first so that, if the data source fails in countClick, the memo shows nothing rather
    // than an earlier summary or text.
    ui->Memo1->clear();
    show();
    raise();
    activateWindow();
    countClick();
    return true;
}

void TfrmView::showText(const QString& text)
{
    ui->pnlPeriod->hide();
    ui->Memo1->setPlainText(text);
    show();
    raise();
    activateWindow();
}

void TfrmView::countClick()
{
    const auto [start, end] = ValueBinding::period(ui->dtpStartDate->date(), ui->dtpTime1->time(),
                                                   ui->dtpEndDate->date(), ui->dtpTime2->time());
    const WaitCursor wait;
    IncomeSummary::Figures figures;
    // On a failure the guard reports it through the core's reporter and returns false, and the
    // memo keeps what it had.
    if (!guardDataSource(m_core.dataSourceErrors(),
                         [&] { figures = IncomeSummary(m_core.database()).compute(start, end); })) {
        return;
    }
    ui->Memo1->setPlainText(IncomeSummary::lines(figures).join(u'\n'));
}

void TfrmView::printClick()
{
    if (!m_services.dialogs.question(QStringLiteral("现在要开始打印,请准备好打印机.如果不想打印了,请单击\"取消\"."),
                                     AppTitle)) {
        return;
    }
    // An empty memo splits into one empty line, which is still sent to the printer.
    TicketPrinter::printOrSay(m_services.printer, windowTitle(), memoLines(), m_services.dialogs, ReportPointSize);
}

QStringList TfrmView::memoLines() const
{
    return ui->Memo1->toPlainText().split(u'\n');
}

bool TfrmView::periodShown() const
{
    // Uses isHidden, not isVisible: it reflects only the explicit hide in showText, so the answer
    // holds even while the window itself is closed.
    return !ui->pnlPeriod->isHidden();
}

} // namespace brenvik
