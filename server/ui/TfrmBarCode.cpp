/*
 * Dialog that prints member card numbers as barcodes. Every control writes its setting into the
 * sample bcBar, and printing takes that sample as its template. open() sets the cards and runs the
 * dialog modally. print() applies the controls, fixes the spacing, chooses the cards, asks about
 * numbers that would not read back, and then either prints to the context's printer or builds
 * m_previewJob and opens the preview. The preview's draw and printer-change handlers read
 * m_previewJob, so it has to be set before Preview() is called.
 */
#include "server/ui/TfrmBarCode.h"

#include "common/dialogs/Dialogs.h"
#include "server/members/BarcodeSheet.h"
#include "server/members/Code39.h"
#include "server/ui/BarcodeSheetPrinter.h"
#include "server/ui/THUBarcode39.h"
#include "server/ui/TPrintService.h"
#include "ui_TfrmBarCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace brenvik {

namespace {

const QString AppTitle = QStringLiteral("Brenvik网管软件服务器端");
const QString AskTitle = QStringLiteral("Mimbo问问你");
const QString PreviewTitle = QStringLiteral("条形码打印预览");
// Card numbers named in the question before the rest are only counted.
constexpr qsizetype NamedUnreadable = 20;

// The choice n of a "1"–"5" box.
int choice(const QComboBox* box)
{
    // Combo index 0 gives 1 and index 4 gives 5; with no current item (index -1) the result is 0.
    return box->currentIndex() + 1;
}

} // namespace

TfrmBarCode::TfrmBarCode(BarCodeContext context, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , ui(std::make_unique<Ui::TfrmBarCode>())
    , m_preview(std::make_unique<TPrintService>())
{
    ui->setupUi(this);
    m_preview->setPreviewerCaption(PreviewTitle);
    connect(m_preview.get(), &TPrintService::OnDraw, this, [this](QPainter* painter, int page) {
        // m_previewJob is read when each page is drawn, not when this handler is connected.
        BarcodeSheetPrinter::drawPage(*painter, m_preview->printer(), *ui->bcBar, m_previewJob, page);
    });
    // A change of printer or paper changes the pages.
    connect(m_preview.get(), &TPrintService::OnPrinterSetupChange, this, [this] {
        // Page count depends on the printer's page size, so it is recomputed from the same job
        // whenever the setup changes.
        m_preview->setPageCount(BarcodeSheetPrinter::pageCount(m_preview->printer(), *ui->bcBar, m_previewJob));
    });
    // Only digits can be typed, but the field can be left empty; spacing() and edtJianExit() turn
    // an empty or zero value into the default.
    ui->edtJian->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));

    connect(ui->edtSign, &QLineEdit::textChanged, this, &TfrmBarCode::edtSignChange);
    for (QComboBox* box : {ui->cbx1, ui->cbx2, ui->cbx3}) {
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmBarCode::applyControls);
    }
    for (QCheckBox* box : {ui->cbBarText, ui->cbCheck}) {
        connect(box, &QCheckBox::toggled, this, &TfrmBarCode::applyControls);
    }
    connect(ui->edtJian, &QLineEdit::editingFinished, this, &TfrmBarCode::edtJianExit);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TfrmBarCode::print);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The two calls bring the sample and cbx1's enabled state in line with the form's starting
    // values before any control changes.
    edtSignChange();
    applyControls();
}

TfrmBarCode::~TfrmBarCode() = default;

int TfrmBarCode::open(const QStringList& shownCards, const QString& currentCard)
{
    // exec() blocks until the dialog closes and returns its result code.
    setCards(shownCards, currentCard);
    return exec();
}

void TfrmBarCode::setCards(const QStringList& shownCards, const QString& currentCard)
{
    m_shownCards.clear();
    for (const QString& card : shownCards) {
        // Blank card numbers are dropped; the selected card is kept even when it is empty.
        if (!card.isEmpty()) {
            m_shownCards.append(card);
        }
    }
    m_currentCard = currentCard;
    // The sample shows the selected member's number, not the first card of the grid.
    ui->bcBar->setBarStr(currentCard);
}

const THUBarcode39& TfrmBarCode::sample() const
{
    return *ui->bcBar;
}

void TfrmBarCode::edtSignChange()
{
    // cbx1 is enabled only while there is caption text, because without a caption its height is
    // meaningless.
    ui->cbx1->setEnabled(!ui->edtSign->text().isEmpty());
    ui->bcBar->setHeadStr(ui->edtSign->text());
}

void TfrmBarCode::applyControls()
{
    THUBarcode39& sample = *ui->bcBar;
    sample.setHeadStrHeight(choice(ui->cbx1));
    sample.setBarcodeHeight(choice(ui->cbx2));
    sample.setPrintRate(choice(ui->cbx3));
    sample.setShowBarStr(ui->cbBarText->isChecked());
    sample.setCheckWord(ui->cbCheck->isChecked());
}

void TfrmBarCode::edtJianExit()
{
    // toInt() returns 0 for empty or out-of-range text, so "", "0" and an overlong number all
    // become DefaultSpacing.
    if (ui->edtJian->text().toInt() <= 0) {
        ui->edtJian->setText(QString::number(BarcodeSheet::DefaultSpacing));
    }
}

int TfrmBarCode::spacing() const
{
    const int typed = ui->edtJian->text().toInt();
    // Same rule as edtJianExit(), without writing to the field.
    return typed > 0 ? typed : BarcodeSheet::DefaultSpacing;
}

QStringList TfrmBarCode::cardsToPrint() const
{
    // r1 prints every shown card; otherwise only the selected card, or nothing when no card is
    // selected.
    if (ui->r1->isChecked()) {
        return m_shownCards;
    }
    return m_currentCard.isEmpty() ? QStringList() : QStringList{m_currentCard};
}

bool TfrmBarCode::confirmUnreadable(const QStringList& cards)
{
    QStringList unreadable;
    for (const QString& card : cards) {
        if (!Code39::readsBack(card)) {
            unreadable.append(card);
        }
    }
    if (unreadable.isEmpty()) {
        return true;
    }
    // At most 20 numbers are named. With 25 unreadable cards, the first 20 are listed, followed by
    // "等25个", which states the full count.
    QString named = unreadable.mid(0, NamedUnreadable).join(QStringLiteral("、"));
    if (unreadable.size() > NamedUnreadable) {
        named += QStringLiteral("等") + QString::number(unreadable.size()) + QStringLiteral("个");
    }
    return m_context.dialogs.question(
        QStringLiteral("下面这些会员卡号印成条形码后，扫描读出的号码和卡号不一样（小写字母印成大写，"
                       "\"_\"读出来是\"$\"，条形码里没有的字符不印）：\n") +
            named + QStringLiteral("\n是否继续打印？"),
        AskTitle);
}

bool TfrmBarCode::print()
{
    // The controls and the spacing field are applied again because the spacing field's
    // editingFinished may not have fired before the click.
    applyControls();
    edtJianExit();
    const QStringList cards = cardsToPrint();
    // An empty card list or a "no" to the question ends the method with false, and no message is
    // shown.
    if (cards.isEmpty() || !confirmUnreadable(cards)) {
        return false;
    }
    // A printer given in the context gets the barcodes directly, without a preview.
    if (m_context.printer != nullptr) {
        return printTo(*m_context.printer, cards);
    }
    // In list mode the job holds all cards; otherwise it holds only the first card. The third
    // field records whether r1 was checked.
    m_previewJob = {ui->r1->isChecked() ? cards : QStringList{cards.constFirst()}, spacing(), ui->r1->isChecked()};
    // The page count has to be known before Preview() so that the previewer knows how many pages
    // to ask OnDraw for.
    m_preview->setPageCount(BarcodeSheetPrinter::pageCount(m_preview->printer(), *ui->bcBar, m_previewJob));
    m_preview->Preview(this);
    // True means the preview was opened, whether or not anything is printed from it.
    return true;
}

bool TfrmBarCode::printTo(QPrinter& printer, const QStringList& cards)
{
    // printOne() takes the first card, which outside r1 is the only one.
    const BarcodeSheetPrinter::Outcome outcome =
        ui->r1->isChecked() ? BarcodeSheetPrinter::printList(printer, *ui->bcBar, cards, spacing())
                            : BarcodeSheetPrinter::printOne(printer, *ui->bcBar, cards.constFirst());
    // Only NotStarted produces a message. Any other outcome that is not Printed returns false
    // without one.
    if (outcome == BarcodeSheetPrinter::Outcome::NotStarted) {
        m_context.dialogs.message(QStringLiteral("无法打印，请检查打印机是否已经准备好。"), AppTitle,
                                  Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
    return outcome == BarcodeSheetPrinter::Outcome::Printed;
}

} // namespace brenvik
