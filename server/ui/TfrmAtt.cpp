/*
 * Edits the attach bill of one computer. The constructor reads the bill's items from the data
 * folder into the list. The operator adds items through TfrmAttShou or deletes a selected row, and
 * confirming writes the whole list back. openBill is the entry point: a load error is reported and
 * the dialog is never shown. Rows hold only text, which items() reads back column by column.
 */
#include "server/ui/TfrmAtt.h"

#include "common/dialogs/DialogButton.h"
#include "common/dialogs/Dialogs.h"
#include "server/ui/TfrmAttShou.h"
#include "ui_TfrmAtt.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace brenvik {

namespace {

// The column order matches the field order of AttachItem that appendRow and items() rely on.
enum Column
{
    NameColumn,
    PriceColumn,
    QuantityColumn,
    TotalColumn,
    ColumnCount
};

} // namespace

TfrmAtt::TfrmAtt(QString dataFolder, QString computerName, const AttachPriceList& priceList, Dialogs& dialogs,
                 QWidget* parent)
    : QDialog(parent)
    , m_dataFolder(std::move(dataFolder))
    , m_computerName(std::move(computerName))
    , m_priceList(priceList)
    , m_dialogs(dialogs)
    , ui(std::make_unique<Ui::TfrmAtt>())
{
    ui->setupUi(this);
    ui->Label1->setText(m_computerName);
    QFont bold = ui->Label1->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    ui->Label1->setFont(bold);
    // The price and the figures keep a fixed width; the name takes the rest.
    QHeaderView* header = ui->lvList->header();
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (int column = PriceColumn; column < ColumnCount; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        // The quantity column is 64 pixels wide, and the price and total columns are 84.
        header->resizeSection(column, column == QuantityColumn ? 64 : 84);
    }
    QPushButton* ok =
        dialogButton(*ui->buttonBox, QDialogButtonBox::Ok, QStringLiteral("btnOK"), QStringLiteral("确认(&O)"));
    ok->setDefault(true);
    QPushButton* cancel =
        dialogButton(*ui->buttonBox, QDialogButtonBox::Cancel, QStringLiteral("btnCancel"), QStringLiteral("放弃(&C)"));

    // A read failure is kept rather than shown, so openBill can report it and skip exec.
    const AttachBill::Contents bill = AttachBill::read(m_dataFolder, m_computerName);
    if (bill.ok) {
        for (const AttachItem& item : bill.items) {
            appendRow(item);
        }
    } else {
        m_loadError = bill.error;
    }

    // The delete button is enabled only while a row is selected.
    connect(ui->lvList, &QTreeWidget::itemSelectionChanged, this, &TfrmAtt::updateButtons);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmAtt::btnAddClick);
    connect(ui->btnDel, &QPushButton::clicked, this, &TfrmAtt::btnDelClick);
    // "确认(&O)" writes the bill first: its click, not the box's accepted().
    connect(ok, &QPushButton::clicked, this, &TfrmAtt::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

TfrmAtt::~TfrmAtt() = default;

bool TfrmAtt::openBill(const QString& dataFolder, const QString& computerName, const AttachPriceList& priceList,
                       Dialogs& dialogs, QWidget* parent)
{
    // exec returns Accepted only after btnOKClick has written the bill.
    TfrmAtt window(dataFolder, computerName, priceList, dialogs, parent);
    if (!window.loadError().isEmpty()) {
        dialogs.message(window.loadError(), QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return false;
    }
    return window.exec() == QDialog::Accepted;
}

QList<AttachItem> TfrmAtt::items() const
{
    QList<AttachItem> items;
    for (int row = 0; row < ui->lvList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* line = ui->lvList->topLevelItem(row);
        items.append(
            {line->text(NameColumn), line->text(PriceColumn), line->text(QuantityColumn), line->text(TotalColumn)});
    }
    return items;
}

void TfrmAtt::appendRow(const AttachItem& item)
{
    // Passing the tree as the parent appends the row as the last top-level item; the price,
    // quantity and total columns are right-aligned.
    auto* line = new QTreeWidgetItem(ui->lvList, {item.name, item.price, item.quantity, item.total});
    for (int column = PriceColumn; column < ColumnCount; ++column) {
        line->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TfrmAtt::updateButtons()
{
    ui->btnDel->setEnabled(!ui->lvList->selectedItems().isEmpty());
}

void TfrmAtt::btnAddClick()
{
    TfrmAttShou add(m_priceList, m_dialogs, this);
    if (add.exec() != QDialog::Accepted) {
        return;
    }
    appendRow(add.item());
    // Scrolls to the row just appended, which is the last one.
    ui->lvList->scrollToItem(ui->lvList->topLevelItem(ui->lvList->topLevelItemCount() - 1));
}

void TfrmAtt::btnDelClick()
{
    const QList<QTreeWidgetItem*> selected = ui->lvList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    if (m_dialogs.question(QStringLiteral("是否真要删除选定的收费项目？"), QStringLiteral("询问"))) {
        // Deleting the item removes it from the tree; only the first selected row is deleted.
        delete selected.first();
        updateButtons();
    }
}

void TfrmAtt::btnOKClick()
{
    // A failed write shows its error and keeps the dialog open with the rows unchanged.
    if (const Result<> written = AttachBill::write(m_dataFolder, m_computerName, items()); !written) {
        m_dialogs.message(written.error(), QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return;
    }
    accept();
}

} // namespace brenvik
