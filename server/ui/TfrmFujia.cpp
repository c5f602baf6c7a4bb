/*
 * Edits the core's attach price list through a tree of name and price rows. Showing the dialog
 * makes the core reload the file and rebuilds the rows; selecting a row puts two line edits over
 * it, and each keystroke is written into the core's list by the row's top-level index, so the tree
 * rows and the core's entries must stay in the same order. Adding and deleting change the core
 * first and then the tree; saving asks the core for a refusal before writing.
 */
#include "server/ui/TfrmFujia.h"

#include "common/dialogs/Dialogs.h"
#include "server/core/ServerCore.h"
#include "ui_TfrmFujia.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>

namespace brenvik {

namespace {

enum Column
{
    NameColumn,
    PriceColumn,
    ColumnCount
};

} // namespace

TfrmFujia::TfrmFujia(ServerCore& core, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_dialogs(dialogs)
    , ui(std::make_unique<Ui::TfrmFujia>())
{
    // The form leaves the list without edit triggers (the edit strip is the
    // only way to change an item) and its buttons without autoDefault (Enter
    // in the edit strip must not press one).
    ui->setupUi(this);
    QHeaderView* header = ui->lvList->header();
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(PriceColumn, QHeaderView::Fixed);
    header->resizeSection(PriceColumn, 110);
    ui->lblReminder->setForegroundRole(QPalette::Link);

    // Selection drives the edit strip: the new current item gets the line edits, and the previous
    // one loses them.
    connect(ui->lvList, &QTreeWidget::currentItemChanged, this, &TfrmFujia::openEditStrip);
    connect(ui->lvList, &QTreeWidget::itemSelectionChanged, this, &TfrmFujia::updateButtons);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmFujia::btnAddClick);
    connect(ui->btnDel, &QPushButton::clicked, this, &TfrmFujia::btnDelClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmFujia::btnSaveClick);
    showList();
}

TfrmFujia::~TfrmFujia() = default;

void TfrmFujia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A failed reload still rebuilds the rows, since reload calls showList whatever the core
    // returned.
    if (const Result<> loaded = reload(); !loaded) {
        // Once the window is up, so that the box stands in front of it.
        QTimer::singleShot(0, this, [this, error = loaded.error()] {
            m_dialogs.message(error, QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        });
    }
}

Result<> TfrmFujia::reload()
{
    Result<> loaded = m_core.reloadPriceList();
    showList();
    return loaded;
}

void TfrmFujia::showList()
{
    // Closes the edit strip before its row goes away.
    ui->lvList->setCurrentItem(nullptr);
    ui->lvList->clear();
    for (const AttachPriceItem& item : m_core.priceList()) {
        appendRow(item);
    }
    updateButtons();
}

QTreeWidgetItem* TfrmFujia::appendRow(const AttachPriceItem& item)
{
    auto* row = new QTreeWidgetItem(ui->lvList, {item.name, item.price});
    row->setTextAlignment(PriceColumn, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

void TfrmFujia::openEditStrip(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (previous != nullptr) {
        ui->lvList->removeItemWidget(previous, NameColumn);
        ui->lvList->removeItemWidget(previous, PriceColumn);
    }
    if (current == nullptr) {
        return;
    }
    QLineEdit* name = stripField(current, NameColumn, QStringLiteral("edtItemName"));
    QLineEdit* price = stripField(current, PriceColumn, QStringLiteral("edtItemFee"));
    // The pattern accepts digits with at most one decimal point, and also the empty text and a
    // lone point; the price field is the validator's parent.
    price->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), price));
    price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTabOrder(name, price);
}

QLineEdit* TfrmFujia::stripField(QTreeWidgetItem* row, int column, const QString& objectName)
{
    auto* field = new QLineEdit(row->text(column));
    field->setObjectName(objectName);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: #fff6bf; border: 1px solid palette(highlight); }"));
    // Every change goes into the core's list at once.
    connect(field, &QLineEdit::textChanged, field, [this, row, column](const QString& text) {
        row->setText(column, text);
        // The index is looked up on each change rather than captured, so it stays right after
        // earlier rows are deleted.
        const int index = ui->lvList->indexOfTopLevelItem(row);
        if (column == NameColumn) {
            m_core.setPriceItemName(index, text);
        } else {
            m_core.setPriceItemPrice(index, text);
        }
    });
    ui->lvList->setItemWidget(row, column, field);
    return field;
}

void TfrmFujia::updateButtons()
{
    ui->btnDel->setEnabled(!ui->lvList->selectedItems().isEmpty());
}

void TfrmFujia::btnAddClick()
{
    // The core adds the entry and returns its index; the row is built from that entry.
    const qsizetype index = m_core.addPriceItem();
    QTreeWidgetItem* row = appendRow(m_core.priceList().at(index));
    // Making the row current opens its edit strip, so the name editor exists for the focus step
    // below.
    ui->lvList->setCurrentItem(row);
    ui->lvList->scrollToItem(row);
    if (auto* name = qobject_cast<QLineEdit*>(ui->lvList->itemWidget(row, NameColumn))) {
        name->setFocus();
        name->selectAll();
    }
}

void TfrmFujia::btnDelClick()
{
    const QList<QTreeWidgetItem*> selected = ui->lvList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    if (!m_dialogs.question(QStringLiteral("您真要删除选中的项目吗？"), QStringLiteral("询问"))) {
        return;
    }
    QTreeWidgetItem* row = selected.first();
    // Clearing the current item first removes the strip, whose editors hold a pointer to this row,
    // before the row is deleted.
    if (ui->lvList->currentItem() == row) {
        ui->lvList->setCurrentItem(nullptr);
    }
    const int index = ui->lvList->indexOfTopLevelItem(row);
    // The core entry is removed before the tree row, both at the same index, keeping the two lists
    // aligned.
    m_core.removePriceItem(index);
    delete ui->lvList->takeTopLevelItem(index);
    updateButtons();
}

void TfrmFujia::btnSaveClick()
{
    // A refusal names the offending entry's index; making that row current opens its strip so the
    // operator lands on it.
    if (const std::optional<AttachItems::Refusal> refused = m_core.priceListRefusal()) {
        ui->lvList->setCurrentItem(ui->lvList->topLevelItem(static_cast<int>(refused->index)));
        m_dialogs.message(refused->text, QStringLiteral("提示"), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        return;
    }
    if (const Result<> saved = m_core.savePriceList(); !saved) {
        m_dialogs.message(saved.error(), QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
}

} // namespace brenvik
