/*
 * Modal viewer of the history log. run checks HistoryLog's mayOpen, then builds the dialog on the
 * stack and execs it, so the dialog lives for a single use. Construction reads the log lines into
 * ListBox1. showEvent puts the language texts in place each time the dialog is shown. Refresh
 * reads the log again, and Clear asks first, then empties both the list and the log. Rows are
 * drawn by a local delegate with a fixed line height.
 */
#include "client/ui/TfrmHis.h"

#include "client/ClientCore.h"
#include "client/HistoryLog.h"
#include "common/ShellServices.h"
#include "common/dialogs/ColorRef.h"
#include "ui_TfrmHis.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace brenvik {

namespace {

// One line of the log as the viewer draws it: from the left edge, two
// pixels below the top of its row; the selected line framed on its own
// colour in blue.
class HistoryLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width comes from the base delegate; the height is always LineHeight (16).
        return {QStyledItemDelegate::sizeHint(option, index).width(), TfrmHis::LineHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Saved and restored around the drawing, so the pen and font changes do not leak into
        // other rows.
        painter->save();
        const QRect row = option.rect;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (selected) {
            // The constants are Windows colour values, converted with fromColorRef.
            painter->fillRect(row, fromColorRef(TfrmHis::SelectedBackground));
            painter->setPen(fromColorRef(TfrmHis::SelectedFrame));
            // Shrunk by one pixel, so the frame's right and bottom lines fall inside the row: a
            // 100×16 row is framed from 0–99 and 0–15.
            painter->drawRect(row.adjusted(0, 0, -1, -1));
            painter->setPen(QColor(Qt::blue));
        } else {
            painter->fillRect(row, option.palette.color(QPalette::Base));
            painter->setPen(option.palette.color(QPalette::Text));
        }
        painter->setFont(option.font);
        // The text box starts 2 px down and is 2 px shorter: a 16-high row gives a 14-high box.
        const QRect text(row.left(), row.top() + 2, row.width(), row.height() - 2);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

TfrmHis::TfrmHis(ClientCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , ui(std::make_unique<Ui::TfrmHis>())
{
    ui->setupUi(this);
    ui->ListBox1->setItemDelegate(new HistoryLineDelegate(ui->ListBox1));
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TfrmHis::readLog);
    connect(ui->btnClear, &QPushButton::clicked, this, &TfrmHis::btnClearClick);
    readLog();
}

TfrmHis::~TfrmHis() = default;

bool TfrmHis::run(ClientCore& core, QWidget* parent)
{
    // When mayOpen says no, run returns false and no dialog is made.
    if (!HistoryLog(core).mayOpen()) {
        return false;
    }
    // On the stack: exec blocks until the dialog closes, and the dialog is destroyed when run
    // returns.
    TfrmHis viewer(core, parent);
    viewer.exec();
    return true;
}

QString TfrmHis::headerText() const
{
    const Language& language = m_core.language();
    // The padding is fixed, built from ordinary and ideographic (U+3000) spaces around the two
    // translated captions and a bar.
    return QStringLiteral(" \u3000\u3000\u3000") + language.text(QStringLiteral("sTime"), QStringLiteral("时间")) +
           QStringLiteral("\u3000\u3000 \u3000|\u3000\u3000\u3000\u3000\u3000\u3000\u3000 ") +
           language.text(QStringLiteral("action"), QStringLiteral("具体动作"));
}

void TfrmHis::applyLanguage()
{
    const Language& language = m_core.language();
    setWindowTitle(language.text(QStringLiteral("history"), QStringLiteral("历史记录")));
    ui->btnRefresh->setText(language.text(QStringLiteral("refresh"), QStringLiteral("刷新")));
    ui->btnClear->setText(language.text(QStringLiteral("btnClear"), QStringLiteral("清空")));
    ui->lblHeader->setText(headerText());
}

void TfrmHis::showEvent(QShowEvent* event)
{
    // Texts are applied before the base showEvent, so they are current every time the dialog is
    // shown.
    applyLanguage();
    QDialog::showEvent(event);
}

void TfrmHis::readLog()
{
    ui->ListBox1->clear();
    // A fresh HistoryLog reads the lines on each refresh.
    ui->ListBox1->addItems(HistoryLog(m_core).lines());
}

void TfrmHis::btnClearClick()
{
    // Asked through the shell's MsgBoxEx; only AnswerYes clears anything.
    const int answer = m_core.shell().MsgBoxEx(
        m_core.language().text(QStringLiteral("clearhis"),
                               QStringLiteral("是否真要清空数据？如果这样做，所有的数据将不复存在．")),
        m_core.applicationTitle(), ShellServices::BoxQuestion);
    if (answer == ShellServices::AnswerYes) {
        // The list is emptied first, then the log itself.
        ui->ListBox1->clear();
        HistoryLog(m_core).clear();
    }
}

} // namespace brenvik
