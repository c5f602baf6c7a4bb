// The dialog "打印条形码": prints member card numbers as Code 39 barcodes to
// stick on the cards, every member the member grid shows or the selected
// one. The sample follows every control at once; printing draws the pages
// with the sample's look (BarcodeSheetPrinter).
//
// The member window keeps one for its life (the choices stay between uses)
// and opens it from its "条码" button:
//
//   TfrmBarCode dialog(BarCodeContext{dialogs /* printer: null */}, memberWindow);
//   dialog.open(cardsOfTheGridInItsOrder, selectedMembersCard);
//
// Card numbers whose barcode would not read back as the number (lower case,
// "_", characters Code 39 cannot carry) are named in one question before
// printing; printing goes on when the operator says yes.
//
// Controls (objectName, laid out in TfrmBarCode.ui): bcBar the sample
// ("条形码示范:"), edtSign caption ("上标文:"), cbx1 caption height
// ("上标文高度:", enabled only with a caption), cbx2 bar height ("条码高度:"),
// cbx3 print scale ("打印比例:"), cbBarText "显示条码字符", cbCheck
// "显示检查码", edtJian spacing in printer pixels ("条码间距:", digits,
// "260" when left empty or 0), r1 "打印所有会员", r2 "打印选中的会员",
// btnPrint "打印(&P)", btnClose "关闭(&C)".
#pragma once

#include "server/ui/BarcodeSheetPrinter.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QPrinter;

namespace Ui {
class TfrmBarCode;
}

namespace brenvik {

class Dialogs;
class THUBarcode39;
class TPrintService;

struct BarCodeContext
{
    Dialogs& dialogs;
    // Where the barcodes go; null: the print preview "条形码打印预览" of
    // the default printer.
    QPrinter* printer = nullptr;
};

class TfrmBarCode : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmBarCode(BarCodeContext context, QWidget* parent = nullptr);
    ~TfrmBarCode() override;

    // Shows the dialog modally for these cards (the grid's card numbers in
    // its order; blank rows are skipped) with the sample set to the selected
    // member's card. Returns when it is closed.
    using QDialog::open;
    int open(const QStringList& shownCards, const QString& currentCard);
    // What open() sets before it shows the dialog.
    void setCards(const QStringList& shownCards, const QString& currentCard);

    // "打印(&P)": true when the barcodes were printed (or previewed).
    bool print();
    // The spacing the print uses (edtJian).
    int spacing() const;
    const THUBarcode39& sample() const;
    // The preview of the default printer.
    TPrintService& printService() { return *m_preview; }

private:
    void edtSignChange();
    void applyControls();
    void edtJianExit();
    QStringList cardsToPrint() const;
    bool confirmUnreadable(const QStringList& cards);
    bool printTo(QPrinter& printer, const QStringList& cards);

    BarCodeContext m_context;
    QStringList m_shownCards;
    QString m_currentCard;
    std::unique_ptr<Ui::TfrmBarCode> ui;
    std::unique_ptr<TPrintService> m_preview;
    BarcodeSheetPrinter::Job m_previewJob;
};

} // namespace brenvik
