// "附加费用管理": the editor of the price list "Attach.lst", which the core
// holds (ServerCore::priceList(), what the bill windows offer). Every time
// the window is shown the core reloads the file, so changes that were not
// saved with "保存" are gone the next time. "添加" appends "新增收费项目" at
// price 0; selecting an item opens an edit strip over its row (name and
// price, the price taking only digits and one decimal point) that writes
// every change into the core's list at once; "删除" removes the selected
// item after asking.
//
// Public API
//   TfrmFujia(core, dialogs, parent)  created once at start-up, kept until exit
//   exec()        the toolbar button "附加" and "附加费用清单管理(&E)..." (F8)
//                 open it modally; the list is reloaded as it shows
#pragma once

#include "common/Result.h"
#include "server/charges/AttachItems.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;
class QTreeWidgetItem;

namespace Ui {
class TfrmFujia;
}

namespace brenvik {

class Dialogs;
class ServerCore;

class TfrmFujia : public QDialog
{
    Q_OBJECT

public:
    TfrmFujia(ServerCore& core, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmFujia() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The core reads the file again; the rows follow.
    Result<> reload();
    void showList();
    QTreeWidgetItem* appendRow(const AttachPriceItem& item);
    void openEditStrip(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    QLineEdit* stripField(QTreeWidgetItem* row, int column, const QString& objectName);
    void updateButtons();
    void btnAddClick();
    void btnDelClick();
    void btnSaveClick();

    ServerCore& m_core;
    Dialogs& m_dialogs;
    std::unique_ptr<Ui::TfrmFujia> ui;
};

} // namespace brenvik
