#include "server/ui/TfrmAtt.h"

#include "common/dialogs/Dialogs.h"
#include "server/ui/TfrmAttShou.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brenvik {

namespace {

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
{
    setObjectName(QStringLiteral("TfrmAtt"));
    setWindowTitle(QStringLiteral("附加费用"));
    setModal(true);

    m_name = new QLabel(m_computerName, this);
    m_name->setObjectName(QStringLiteral("Label1"));
    QFont bold = m_name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_name->setFont(bold);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("计算机："), this));
    header->addWidget(m_name);
    header->addStretch();

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvList"));
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels(
        {QStringLiteral("附加费用项目名称"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("总计")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (int column = PriceColumn; column < ColumnCount; ++column) {
        m_list->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        m_list->header()->resizeSection(column, column == QuantityColumn ? 64 : 84);
        m_list->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }

    m_add = new QPushButton(QStringLiteral("添加一个附加收费项目"), this);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_del = new QPushButton(QStringLiteral("删除当前收费项目"), this);
    m_del->setObjectName(QStringLiteral("btnDel"));
    auto* itemButtons = new QHBoxLayout;
    itemButtons->addWidget(m_add);
    itemButtons->addWidget(m_del);
    itemButtons->addStretch();

    auto* itemsBox = new QGroupBox(QStringLiteral("附加收费项目"), this);
    auto* itemsLayout = new QVBoxLayout(itemsBox);
    itemsLayout->addWidget(m_list);
    itemsLayout->addLayout(itemButtons);

    m_ok = new QPushButton(QStringLiteral("确认(&O)"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("放弃(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addLayout(header);
    layout->addWidget(itemsBox, 1);
    layout->addLayout(buttons);
    resize(560, 380);

    const AttachBill::Contents bill = AttachBill::read(m_dataFolder, m_computerName);
    if (bill.ok) {
        for (const AttachItem& item : bill.items) {
            appendRow(item);
        }
    } else {
        m_loadError = bill.error;
    }

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TfrmAtt::updateButtons);
    connect(m_add, &QPushButton::clicked, this, &TfrmAtt::btnAddClick);
    connect(m_del, &QPushButton::clicked, this, &TfrmAtt::btnDelClick);
    connect(m_ok, &QPushButton::clicked, this, &TfrmAtt::btnOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

bool TfrmAtt::openBill(const QString& dataFolder, const QString& computerName, const AttachPriceList& priceList,
                       Dialogs& dialogs, QWidget* parent)
{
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
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* line = m_list->topLevelItem(row);
        items.append(
            {line->text(NameColumn), line->text(PriceColumn), line->text(QuantityColumn), line->text(TotalColumn)});
    }
    return items;
}

void TfrmAtt::appendRow(const AttachItem& item)
{
    auto* line = new QTreeWidgetItem(m_list, {item.name, item.price, item.quantity, item.total});
    for (int column = PriceColumn; column < ColumnCount; ++column) {
        line->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TfrmAtt::updateButtons()
{
    m_del->setEnabled(!m_list->selectedItems().isEmpty());
}

void TfrmAtt::btnAddClick()
{
    TfrmAttShou add(m_priceList, m_dialogs, this);
    if (add.exec() != QDialog::Accepted) {
        return;
    }
    appendRow(add.item());
    m_list->scrollToItem(m_list->topLevelItem(m_list->topLevelItemCount() - 1));
}

void TfrmAtt::btnDelClick()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    if (m_dialogs.question(QStringLiteral("是否真要删除选定的收费项目？"), QStringLiteral("询问"))) {
        delete selected.first();
        updateButtons();
    }
}

void TfrmAtt::btnOKClick()
{
    if (const AttachResult written = AttachBill::write(m_dataFolder, m_computerName, items()); !written) {
        m_dialogs.message(written.error, QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return;
    }
    accept();
}

} // namespace brenvik
