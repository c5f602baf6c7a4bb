// "附加费用": the bill of additional charges of one computer. Shows the
// items of the computer's ".att" file in `lvList`; `btnAdd` adds an item
// through "添加收费项目" (TfrmAttShou), `btnDel` removes the selected one after
// asking. Nothing is written until "确认(&O)", which rewrites the whole file
// from the list (an empty list leaves an empty file); "放弃(&C)" leaves the
// file as it was.
//
// Public API
//   TfrmAtt::openBill(dataFolder, computer, priceList, dialogs, parent)
//       the command "附加收费(&C)..." and the link "单击这里添加附加收费项目":
//       opens the window modally for one computer and frees it afterwards;
//       true when the bill was confirmed and written. A bill that cannot be
//       read is reported through dialogs and the window does not open.
//   TfrmAtt(dataFolder, computer, priceList, dialogs, parent)
//       the window itself, the bill loaded; loadError() when it could not be
//   items()   the items as the list holds them now
//
// priceList is the price list as the core holds it (ServerCore::priceList(),
// edited in TfrmFujia, saved or not).
#pragma once

#include "server/charges/AttachBill.h"
#include "server/charges/AttachItems.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

namespace Ui {
class TfrmAtt;
}

namespace brenvik {

class Dialogs;

class TfrmAtt : public QDialog
{
    Q_OBJECT

public:
    TfrmAtt(QString dataFolder, QString computerName, const AttachPriceList& priceList, Dialogs& dialogs,
            QWidget* parent = nullptr);
    ~TfrmAtt() override;

    static bool openBill(const QString& dataFolder, const QString& computerName, const AttachPriceList& priceList,
                         Dialogs& dialogs, QWidget* parent = nullptr);

    // Empty when the bill was loaded (or the computer has none yet).
    const QString& loadError() const { return m_loadError; }
    QList<AttachItem> items() const;

private:
    void appendRow(const AttachItem& item);
    void updateButtons();
    void btnAddClick();
    void btnDelClick();
    void btnOKClick();

    QString m_dataFolder;
    QString m_computerName;
    AttachPriceList m_priceList;
    Dialogs& m_dialogs;
    QString m_loadError;
    std::unique_ptr<Ui::TfrmAtt> ui;
};

} // namespace brenvik
