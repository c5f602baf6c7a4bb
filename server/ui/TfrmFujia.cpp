#include "server/ui/TfrmFujia.h"

#include "common/dialogs/Dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brenvik {

namespace {

enum Column
{
    NameColumn,
    PriceColumn,
    ColumnCount
};

} // namespace

TfrmFujia::TfrmFujia(QString dataFolder, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_dataFolder(std::move(dataFolder))
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TfrmFujia"));
    setWindowTitle(QStringLiteral("附加费用管理"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvList"));
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({QStringLiteral("收费项目"), QStringLiteral("费用(元)")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The edit strip is the only way to change an item.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(PriceColumn, QHeaderView::Fixed);
    m_list->header()->resizeSection(PriceColumn, 110);
    m_list->headerItem()->setTextAlignment(PriceColumn, Qt::AlignRight | Qt::AlignVCenter);

    m_add = new QPushButton(QStringLiteral("添加"), this);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_del = new QPushButton(QStringLiteral("删除"), this);
    m_del->setObjectName(QStringLiteral("btnDel"));
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("btnSave"));
    // Enter in the edit strip must not press a button.
    for (QPushButton* button : {m_add, m_del, m_save}) {
        button->setAutoDefault(false);
    }
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_del);
    buttons->addStretch();
    buttons->addWidget(m_save);

    auto* listBox = new QGroupBox(QStringLiteral("附加收费项目及价格"), this);
    auto* listLayout = new QHBoxLayout(listBox);
    listLayout->addWidget(m_list, 1);
    listLayout->addLayout(buttons);

    auto* reminder = new QLabel(QStringLiteral("做完了修改记着要保存哦！ ^_^"), this);
    reminder->setObjectName(QStringLiteral("lblReminder"));
    reminder->setForegroundRole(QPalette::Link);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(listBox, 1);
    layout->addWidget(reminder);
    resize(460, 400);

    connect(m_list, &QTreeWidget::currentItemChanged, this, &TfrmFujia::openEditStrip);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TfrmFujia::updateButtons);
    connect(m_add, &QPushButton::clicked, this, &TfrmFujia::btnAddClick);
    connect(m_del, &QPushButton::clicked, this, &TfrmFujia::btnDelClick);
    connect(m_save, &QPushButton::clicked, this, &TfrmFujia::btnSaveClick);
    reload();
}

AttachPriceList TfrmFujia::priceList() const
{
    AttachPriceList items;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* line = m_list->topLevelItem(row);
        items.append({line->text(NameColumn), line->text(PriceColumn)});
    }
    return items;
}

void TfrmFujia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QString error = reload(); !error.isEmpty()) {
        // Once the window is up, so that the box stands in front of it.
        QTimer::singleShot(0, this, [this, error] {
            m_dialogs.message(error, QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        });
    }
}

QString TfrmFujia::reload()
{
    // Closes the edit strip before its row goes away.
    m_list->setCurrentItem(nullptr);
    m_list->clear();
    const AttachItems::Loaded loaded = AttachItems::load(m_dataFolder);
    for (const AttachPriceItem& item : loaded.items) {
        appendRow(item);
    }
    updateButtons();
    return loaded.error;
}

QTreeWidgetItem* TfrmFujia::appendRow(const AttachPriceItem& item)
{
    auto* row = new QTreeWidgetItem(m_list, {item.name, item.price});
    row->setTextAlignment(PriceColumn, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

void TfrmFujia::openEditStrip(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (previous != nullptr) {
        m_list->removeItemWidget(previous, NameColumn);
        m_list->removeItemWidget(previous, PriceColumn);
    }
    if (current == nullptr) {
        return;
    }
    QLineEdit* name = stripField(current, NameColumn, QStringLiteral("edtItemName"));
    QLineEdit* price = stripField(current, PriceColumn, QStringLiteral("edtItemFee"));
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
    // Every change goes into the item at once.
    connect(field, &QLineEdit::textChanged, field, [row, column](const QString& text) { row->setText(column, text); });
    m_list->setItemWidget(row, column, field);
    return field;
}

void TfrmFujia::updateButtons()
{
    m_del->setEnabled(!m_list->selectedItems().isEmpty());
}

void TfrmFujia::btnAddClick()
{
    QTreeWidgetItem* row = appendRow({AttachItems::newItemName(), AttachItems::newItemPrice()});
    m_list->setCurrentItem(row);
    m_list->scrollToItem(row);
    if (auto* name = qobject_cast<QLineEdit*>(m_list->itemWidget(row, NameColumn))) {
        name->setFocus();
        name->selectAll();
    }
}

void TfrmFujia::btnDelClick()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    if (!m_dialogs.question(QStringLiteral("您真要删除选中的项目吗？"), QStringLiteral("询问"))) {
        return;
    }
    QTreeWidgetItem* row = selected.first();
    if (m_list->currentItem() == row) {
        m_list->setCurrentItem(nullptr);
    }
    delete m_list->takeTopLevelItem(m_list->indexOfTopLevelItem(row));
    updateButtons();
}

void TfrmFujia::btnSaveClick()
{
    const AttachPriceList items = priceList();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QString problem = AttachItems::nameProblem(items.at(i).name);
        if (problem.isEmpty() && items.at(i).name.trimmed().isEmpty()) {
            problem = QStringLiteral("收费项目的名称不能为空。");
        }
        if (!problem.isEmpty()) {
            m_list->setCurrentItem(m_list->topLevelItem(static_cast<int>(i)));
            m_dialogs.message(QStringLiteral("第 %1 个收费项目无法保存：%2").arg(i + 1).arg(problem),
                              QStringLiteral("提示"), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
            return;
        }
    }
    if (const AttachResult saved = AttachItems::save(m_dataFolder, items); !saved) {
        m_dialogs.message(saved.error, QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
}

} // namespace brenvik
