// "添加收费项目": one new item for a computer's bill. The operator picks an
// item of the price list in `cbxSubject` (its price goes into `edtFee`) or
// types any name and price, and sets the quantity in `SpinEdit1` (1 to 9999).
// "确认(&O)" checks the entries and closes the window accepted; the bill
// window then takes item().
//
// Public API
//   TfrmAttShou(priceList, dialogs, parent)   the price list fills the combo box,
//                                             the prices kept in the same order
//   exec()                                    QDialog::Accepted once confirmed
//   item()                                    the item confirmed: name, price as
//                                             typed, quantity, total = price × quantity
#pragma once

#include "server/charges/AttachBill.h"
#include "server/charges/AttachItems.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmAttShou;
}

namespace brenvik {

class Dialogs;

class TfrmAttShou : public QDialog
{
    Q_OBJECT

public:
    TfrmAttShou(const AttachPriceList& priceList, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmAttShou() override;

    const AttachItem& item() const { return m_item; }

private:
    void cbxSubjectChange(const QString& text);
    void cbxSubjectSelect(int index);
    void btnOKClick();

    AttachPriceList m_priceList;
    Dialogs& m_dialogs;
    AttachItem m_item;
    std::unique_ptr<Ui::TfrmAttShou> ui;
};

} // namespace brenvik
