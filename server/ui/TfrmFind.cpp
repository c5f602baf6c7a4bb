/*
 * Passes each search to the caller's Search callback, which matches and selects; the dialog only
 * decides whether a search restarts from the top and says when nothing more is found.
 */
#include "server/ui/TfrmFind.h"

#include "common/dialogs/Dialogs.h"
#include "ui_TfrmFind.h"

#include <QPushButton>

namespace brenvik {

TfrmFind::TfrmFind(Search search, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_search(std::move(search))
    , m_dialogs(dialogs)
    , ui(std::make_unique<Ui::TfrmFind>())
{
    ui->setupUi(this);
    connect(ui->btnFind, &QPushButton::clicked, this, &TfrmFind::findClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmFind::~TfrmFind() = default;

void TfrmFind::findMembers()
{
    ui->cbFirst->setChecked(true);
    ui->edtCardId->setFocus();
    exec();
}

void TfrmFind::findClick()
{
    const bool fromStart = ui->cbFirst->isChecked();
    // Unchecked before searching, so the next press goes on after this match instead of
    // restarting.
    ui->cbFirst->setChecked(false);
    if (!m_search(ui->edtName->text(), ui->edtCardId->text(), fromStart)) {
        m_dialogs.message(QStringLiteral("已完成对数据的搜索"), QStringLiteral("完成"), Dialogs::Icon::Information,
                          Dialogs::Buttons::Ok);
    }
}

} // namespace brenvik
