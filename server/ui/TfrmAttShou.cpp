/*
 * Dialog that builds one item for a bill. The price list fills the combo box in its own order, so
 * combo index i matches m_priceList[i]. Picking a listed item, or typing a listed name, copies
 * that item's price into the fee field. "确认(&O)" checks the name, the price, the name rules and
 * the price times quantity before it stores m_item and accepts. "放弃(&C)" rejects and leaves m_item
 * untouched.
 */
#include "server/ui/TfrmAttShou.h"

#include "common/dialogs/DialogButton.h"
#include "common/dialogs/Dialogs.h"
#include "ui_TfrmAttShou.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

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
    , ui(std::make_unique<Ui::TfrmAttShou>())
{
    ui->setupUi(this);
    // The form does not insert typed names: such a name is an item of this
    // bill, not a new entry of the price list.
    for (const AttachPriceItem& price : std::as_const(m_priceList)) {
        ui->cbxSubject->addItem(price.name);
    }
    // No item is preselected. The combo signals are connected only further down, so clearing the
    // text here does not touch edtFee.
    ui->cbxSubject->setCurrentIndex(-1);
    ui->cbxSubject->setEditText(QString());
    // Yuan with at most four decimals, so that price × 9999 always fits.
    ui->edtFee->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}(\\.[0-9]{0,4})?")), ui->edtFee));
    ui->lblHint->setForegroundRole(QPalette::PlaceholderText);

    // "确认(&O)" is the default button, so Enter in a field goes through btnOKClick() and its
    // checks.
    QPushButton* ok =
        dialogButton(*ui->buttonBox, QDialogButtonBox::Ok, QStringLiteral("btnOK"), QStringLiteral("确认(&O)"));
    ok->setDefault(true);
    QPushButton* cancel =
        dialogButton(*ui->buttonBox, QDialogButtonBox::Cancel, QStringLiteral("btnCancel"), QStringLiteral("放弃(&C)"));

    connect(ui->cbxSubject, &QComboBox::editTextChanged, this, &TfrmAttShou::cbxSubjectChange);
    connect(ui->cbxSubject, &QComboBox::activated, this, &TfrmAttShou::cbxSubjectSelect);
    // "确认(&O)" checks the entries first: its click, not the box's accepted().
    connect(ok, &QPushButton::clicked, this, &TfrmAttShou::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmAttShou::~TfrmAttShou() = default;

void TfrmAttShou::cbxSubjectChange(const QString& text)
{
    // A typed name that is in the list takes its price (the first, when the
    // list names an item twice).
    for (const AttachPriceItem& price : std::as_const(m_priceList)) {
        // The loop stops at the first matching name. Text that matches no listed name leaves the
        // fee as it is, so a typed price is kept.
        if (price.name == text) {
            ui->edtFee->setText(price.price);
            return;
        }
    }
}

void TfrmAttShou::cbxSubjectSelect(int index)
{
    // The bounds check covers index -1 (no item) and any index beyond the list.
    if (index >= 0 && index < m_priceList.size()) {
        ui->edtFee->setText(m_priceList.at(index).price);
    }
}

void TfrmAttShou::btnOKClick()
{
    // Both entries are trimmed, so a name made only of spaces counts as empty.
    const QString name = ui->cbxSubject->currentText().trimmed();
    const QString priceText = ui->edtFee->text().trimmed();
    if (name.isEmpty()) {
        m_dialogs.message(QStringLiteral("请输入或选择收费项目"), hintTitle(), Dialogs::Icon::Warning,
                          Dialogs::Buttons::Ok);
        ui->cbxSubject->setFocus();
        return;
    }
    if (priceText.isEmpty()) {
        m_dialogs.message(QStringLiteral("请输入单价"), hintTitle(), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        ui->edtFee->setFocus();
        return;
    }
    // The name rules belong to AttachItems; a non-empty problem text rejects the name and is shown
    // as the message.
    if (const QString problem = AttachItems::nameProblem(name); !problem.isEmpty()) {
        m_dialogs.message(problem, hintTitle(), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        ui->cbxSubject->setFocus();
        return;
    }
    const std::optional<Money> price = Money::parse(priceText);
    qint64 totalCount = 0;
    if (!price || price->isNegative() ||
        __builtin_mul_overflow(price->count(), static_cast<qint64>(ui->SpinEdit1->value()), &totalCount)) {
        m_dialogs.message(QStringLiteral("“%1”不是有效的单价。").arg(priceText), QStringLiteral("错误"),
                          Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        ui->edtFee->setFocus();
        return;
    }
    // The price is stored as it was typed (trimmed), not reformatted; the quantity is stored as a
    // decimal string and the total is formatted by Money.
    m_item = {name, priceText, QString::number(ui->SpinEdit1->value()), Money::fromCount(totalCount).toString()};
    accept();
}

} // namespace brenvik
