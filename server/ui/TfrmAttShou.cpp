#include "server/ui/TfrmAttShou.h"

#include "common/dialogs/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

namespace brenvik {

namespace {

QString hintTitle()
{
    return QStringLiteral("提示");
}

} // namespace

TfrmAttShou::TfrmAttShou(const AttachPriceList& priceList, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_priceList(priceList)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TfrmAttShou"));
    setWindowTitle(QStringLiteral("添加收费项目"));
    setModal(true);

    m_subject = new QComboBox(this);
    m_subject->setObjectName(QStringLiteral("cbxSubject"));
    m_subject->setEditable(true);
    // A typed name is an item of this bill, not a new entry of the list.
    m_subject->setInsertPolicy(QComboBox::NoInsert);
    for (const AttachPriceItem& price : std::as_const(m_priceList)) {
        m_subject->addItem(price.name);
    }
    m_subject->setCurrentIndex(-1);
    m_subject->setEditText(QString());
    m_subject->setMinimumWidth(220);

    m_fee = new QLineEdit(this);
    m_fee->setObjectName(QStringLiteral("edtFee"));
    // Yuan with at most four decimals, so that price × 9999 always fits.
    m_fee->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}(\\.[0-9]{0,4})?")), m_fee));
    m_fee->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_fee->setMaximumWidth(120);

    m_quantity = new QSpinBox(this);
    m_quantity->setObjectName(QStringLiteral("SpinEdit1"));
    m_quantity->setRange(1, 9999);
    m_quantity->setValue(1);
    m_quantity->setMaximumWidth(120);

    auto* feeRow = new QHBoxLayout;
    feeRow->addWidget(m_fee);
    feeRow->addWidget(new QLabel(QStringLiteral("元"), this));
    feeRow->addStretch();

    auto* itemBox = new QGroupBox(QStringLiteral("收费项目"), this);
    auto* form = new QFormLayout(itemBox);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(QStringLiteral("收费项目："), m_subject);
    form->addRow(QStringLiteral("单价："), feeRow);
    form->addRow(QStringLiteral("数量："), m_quantity);

    auto* hint =
        new QLabel(QStringLiteral("提示：收费项目您可以在“机房管理”菜单中的“附加项目收费”中添加、删除或修改。"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);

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
    layout->addWidget(itemBox);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    connect(m_subject, &QComboBox::editTextChanged, this, &TfrmAttShou::cbxSubjectChange);
    connect(m_subject, &QComboBox::activated, this, &TfrmAttShou::cbxSubjectSelect);
    connect(m_ok, &QPushButton::clicked, this, &TfrmAttShou::btnOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAttShou::cbxSubjectChange(const QString& text)
{
    // A typed name that is in the list takes its price (the first, when the
    // list names an item twice).
    for (const AttachPriceItem& price : std::as_const(m_priceList)) {
        if (price.name == text) {
            m_fee->setText(price.price);
            return;
        }
    }
}

void TfrmAttShou::cbxSubjectSelect(int index)
{
    if (index >= 0 && index < m_priceList.size()) {
        m_fee->setText(m_priceList.at(index).price);
    }
}

void TfrmAttShou::btnOKClick()
{
    const QString name = m_subject->currentText().trimmed();
    const QString priceText = m_fee->text().trimmed();
    if (name.isEmpty()) {
        m_dialogs.message(QStringLiteral("请输入或选择收费项目"), hintTitle(), Dialogs::Icon::Warning,
                          Dialogs::Buttons::Ok);
        m_subject->setFocus();
        return;
    }
    if (priceText.isEmpty()) {
        m_dialogs.message(QStringLiteral("请输入单价"), hintTitle(), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        m_fee->setFocus();
        return;
    }
    if (const QString problem = AttachItems::nameProblem(name); !problem.isEmpty()) {
        m_dialogs.message(problem, hintTitle(), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        m_subject->setFocus();
        return;
    }
    const std::optional<Money> price = Money::parse(priceText);
    qint64 totalCount = 0;
    if (!price || price->isNegative() ||
        __builtin_mul_overflow(price->count(), static_cast<qint64>(m_quantity->value()), &totalCount)) {
        m_dialogs.message(QStringLiteral("“%1”不是有效的单价。").arg(priceText), QStringLiteral("错误"),
                          Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        m_fee->setFocus();
        return;
    }
    m_item = {name, priceText, QString::number(m_quantity->value()), Money::fromCount(totalCount).toString()};
    accept();
}

} // namespace brenvik
