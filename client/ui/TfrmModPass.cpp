/*
 * Modal dialog for changing the member card password. execute() refreshes the captions from the
 * core's language, clears the three fields and runs the dialog. Only after acceptance does it hand
 * the old, new and repeated password to CardPasswordChange::submit. Any problem that submit
 * reports becomes a warning through Dialogs, and the fields are cleared again on every return.
 */
#include "client/ui/TfrmModPass.h"

#include "client/CardPasswordChange.h"
#include "client/ClientCore.h"
#include "common/dialogs/DialogButton.h"
#include "common/dialogs/Dialogs.h"
#include "ui_TfrmModPass.h"

#include <QPushButton>

namespace brenvik {

TfrmModPass::TfrmModPass(ClientCore& core, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_core(core)
    , m_dialogs(dialogs)
    , ui(std::make_unique<Ui::TfrmModPass>())
{
    ui->setupUi(this);
    // The buttons get object names that match the language keys used in applyLanguage, which later
    // replaces their captions; OK is the default, so Enter accepts.
    m_ok = dialogButton(*ui->buttonBox, QDialogButtonBox::Ok, QStringLiteral("btnOK"), QStringLiteral("确认"));
    m_ok->setDefault(true);
    m_cancel =
        dialogButton(*ui->buttonBox, QDialogButtonBox::Cancel, QStringLiteral("btnCancel"), QStringLiteral("放弃"));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmModPass::~TfrmModPass() = default;

void TfrmModPass::applyLanguage()
{
    const Language& language = m_core.language();
    setWindowTitle(language.text(QStringLiteral("modpcap"), QStringLiteral("修改会员卡密码")));
    ui->Label1->setText(language.text(QStringLiteral("opass"), QStringLiteral("原始密码:")));
    ui->Label2->setText(language.text(QStringLiteral("npass"), QStringLiteral("新密码:")));
    ui->Label3->setText(language.text(QStringLiteral("nfpass"), QStringLiteral("再次输入新密码:")));
    m_ok->setText(language.text(QStringLiteral("btnOK"), QStringLiteral("确认")));
    m_cancel->setText(language.text(QStringLiteral("btnCancel"), QStringLiteral("放弃")));
}

int TfrmModPass::execute()
{
    applyLanguage();
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit3->clear();
    ui->Edit1->setFocus();
    const int result = exec();
    // The submission runs after exec() has returned, so a warning appears with the dialog already
    // closed instead of reopening it.
    if (result == QDialog::Accepted) {
        btnOKClick();
    }
    // The passwords do not stay in the hidden window.
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit3->clear();
    return result;
}

void TfrmModPass::btnOKClick()
{
    const CardPasswordChange::Problem problem =
        CardPasswordChange::submit(m_core, ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text());
    // None means submit raised no objection; any other value is shown as a warning box without a
    // title.
    if (problem != CardPasswordChange::Problem::None) {
        m_dialogs.inform(CardPasswordChange::warning(problem, m_core.language()), QString(), Dialogs::Icon::Warning);
    }
}

} // namespace brenvik
