/*
 * Shows one page of the print service's drawing in a scrolled view at a chosen zoom. The form owns
 * a PreviewPage panel inside the scroll area. panelSize() derives the panel's size from the
 * printer's paper size, the zoom and the view's size. layoutPanel pushes that size into the panel
 * on construction, on a zoom change, on a resize and on redraw. Painting maps the paper's
 * printable rectangle onto the panel and asks the service to draw m_page. The page buttons and the
 * status label follow the service's page count, and the keys scroll the view.
 */
#include "server/ui/TPreviewForm.h"

#include "server/ui/TPrintService.h"
#include "ui_TPreviewForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <array>

namespace brenvik {

namespace {

// Margin is the space around the white panel inside the page widget, and Shadow is the offset of
// the dark shadow; together they add 2*8+4 = 20 pixels to each dimension of the widget.
constexpr int Margin = 8;
constexpr int Shadow = 4;
constexpr QSize MinimumSize(164, 277);

} // namespace

// The page on its panel: white, with a dark shadow, the printer's page
// mapped onto it. Draws the current page only.
class PreviewPage : public QWidget
{
public:
    PreviewPage(TPrintService& service, const TPreviewForm& form)
        : m_service(service)
        , m_form(form)
    {
        // With the attribute off, Qt fills the background before paintEvent, which paints only the
        // panel and its shadow and leaves the margins alone.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    void setPanel(QSize panel)
    {
        m_panel = panel;
        // The size is fixed because the scroll area does not resize its widget, so a panel of
        // 400x566 gives a 420x586 widget, and the scroll bars appear once that exceeds the view.
        setFixedSize(panel + QSize(2 * Margin + Shadow, 2 * Margin + Shadow));
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        const QRect panel(QPoint(Margin, Margin), m_panel);
        painter.fillRect(panel.translated(Shadow, Shadow), QColor(64, 64, 64));
        painter.fillRect(panel, Qt::white);
        QPrinter& printer = m_service.printer();
        const int dpi = printer.resolution();
        // Both rectangles are in printer dots at the printer's own resolution, so the scale below
        // is dots to screen pixels.
        const QRect paper = printer.pageLayout().fullRectPixels(dpi);
        const QRect printable = printer.pageLayout().paintRectPixels(dpi);
        // An empty layout leaves the panel plain white and calls no drawing.
        if (paper.width() <= 0 || printable.isEmpty()) {
            return;
        }
        // The scale comes from the widths alone; the height agrees because panelSize keeps the
        // paper's aspect. For example, paper 4960 dots wide on a 496-pixel panel gives 0.1, so a
        // printable area starting at x=100 starts 10 pixels inside the panel.
        const double scale = static_cast<double>(m_panel.width()) / paper.width();
        const QRect viewport(panel.x() + qRound(printable.x() * scale), panel.y() + qRound(printable.y() * scale),
                             qRound(printable.width() * scale), qRound(printable.height() * scale));
        // The window is the printable size in dots, so OnDraw handlers draw in the same
        // coordinates as on paper; the clip keeps their output off the shadow and the margins.
        painter.setClipRect(panel);
        painter.setViewport(viewport);
        painter.setWindow(QRect(QPoint(0, 0), printable.size()));
        m_service.drawPage(painter, m_form.currentPage());
    }

private:
    TPrintService& m_service;
    const TPreviewForm& m_form;
    QSize m_panel;
};

TPreviewForm::TPreviewForm(TPrintService& service, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_service(service)
    , ui(std::make_unique<Ui::TPreviewForm>())
{
    ui->setupUi(this);
    setMinimumSize(MinimumSize);
    m_panel = new PreviewPage(service, *this);
    ui->sbPage->setWidget(m_panel);
    ui->sbPage->setAlignment(Qt::AlignCenter);
    // Keeps the panel at its fixed size instead of stretching it to the view, so zoom levels
    // larger than the view scroll.
    ui->sbPage->setWidgetResizable(false);
    // The combo's row order must match the Zoom enum, since indices and enum values are cast into
    // each other. The index is set before the connect, so it does not call setZoom; layoutPanel at
    // the end sizes the panel once.
    ui->cbZoom->setCurrentIndex(static_cast<int>(Zoom::WholePage));
    connect(ui->cbZoom, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 (an empty or cleared combo) is ignored.
        if (index >= 0) {
            setZoom(static_cast<Zoom>(index));
        }
    });
    connect(ui->btnPrint, &QPushButton::clicked, this, [this] { m_service.Print(); });
    connect(ui->btnPrintDialog, &QPushButton::clicked, this, [this] { m_service.PrintDialog(this); });
    connect(ui->btnSetup, &QPushButton::clicked, this, [this] { m_service.PrinterSetup(this); });
    connect(ui->btnPrev, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(ui->btnNext, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    updatePageControls();
    layoutPanel();
}

TPreviewForm::~TPreviewForm() = default;

void TPreviewForm::showPage(int page)
{
    // PageCount is at least 1, because setPageCount clamps it, so the range is never inverted;
    // "previous" on page 1 asks for 0 and stays on 1.
    m_page = std::clamp(page, 1, m_service.PageCount());
    updatePageControls();
    m_panel->update();
}

void TPreviewForm::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    // The check stops a loop: setting the index fires currentIndexChanged, which calls setZoom
    // again with the same value and finds the index already equal.
    if (ui->cbZoom->currentIndex() != static_cast<int>(zoom)) {
        ui->cbZoom->setCurrentIndex(static_cast<int>(zoom));
    }
    layoutPanel();
}

QSize TPreviewForm::panelSize() const
{
    QPrinter& printer = m_service.printer();
    const QSizeF paper = printer.pageLayout().fullRectPixels(printer.resolution()).size();
    if (paper.isEmpty()) {
        // A 1x1 panel, so the fixed-size widget and the scale in paintEvent never see a zero
        // width.
        return {1, 1};
    }
    const double aspect = paper.height() / paper.width();
    const QSize view = ui->sbPage->size();
    int width = 0;
    switch (m_zoom) {
    case Zoom::PageWidth:
        // The 20 pixels equal 2*Margin+Shadow, and the scroll bar's width is also reserved so that
        // the page fits beside a vertical bar.
        width = view.width() - ui->sbPage->verticalScrollBar()->sizeHint().width() - 20;
        break;
    case Zoom::WholePage: {
        // For example, a view of 600x800 with A4 paper (aspect about 1.414) gives a height of 784
        // and a width of 554, which is under the cap of 580, so the panel is 554x783.
        const int height = std::max(1, view.height() - 16);
        width = std::min(qRound(height / aspect), view.width() - 2 * Margin - Shadow);
        break;
    }
    default: {
        static constexpr std::array<int, 7> Percents{200, 150, 100, 75, 50, 25, 10};
        // The index is the enum value (0 to 6), and it matches the order of Percents. Paper dots
        // divided by the printer's dpi give inches, and multiplying by the screen's logical dpi
        // gives pixels. At 100%, 4960 dots at 600 dpi on a 96-dpi screen gives 794 pixels.
        const int percent = Percents.at(static_cast<size_t>(m_zoom));
        width = qRound(percent * paper.width() * logicalDpiX() / printer.resolution() / 100.0);
        break;
    }
    }
    width = std::max(1, width);
    return {width, std::max(1, qRound(width * aspect))};
}

void TPreviewForm::redraw()
{
    // The page count may have shrunk, so the current page is clamped again, and the printer's
    // paper may have changed, so the panel is laid out again; setPanel also repaints it.
    m_page = std::clamp(m_page, 1, m_service.PageCount());
    updatePageControls();
    layoutPanel();
}

QString TPreviewForm::pageText() const
{
    return QStringLiteral("第 ") + QString::number(m_page) + QStringLiteral(" 页, 共 ") +
           QString::number(m_service.PageCount()) + QStringLiteral(" 页");
}

void TPreviewForm::layoutPanel()
{
    m_panel->setPanel(panelSize());
}

void TPreviewForm::updatePageControls()
{
    // With a single page, the buttons and the label are hidden, but their enabled state and text
    // are still kept current.
    const bool pages = m_service.PageCount() > 1;
    ui->btnPrev->setVisible(pages);
    ui->btnNext->setVisible(pages);
    ui->lblPage->setVisible(pages);
    ui->btnPrev->setEnabled(m_page > 1);
    ui->btnNext->setEnabled(m_page < m_service.PageCount());
    ui->lblPage->setText(pageText());
}

void TPreviewForm::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* vertical = ui->sbPage->verticalScrollBar();
    QScrollBar* horizontal = ui->sbPage->horizontalScrollBar();
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const int viewHeight = ui->sbPage->viewport()->height();
    const int viewWidth = ui->sbPage->viewport()->width();
    // PageUp and PageDown move by one viewport height, and with Ctrl they jump to the ends. Home
    // and End go to the horizontal ends, and with Ctrl they also go to the vertical ends. Left and
    // Right move one step, or one viewport width with Ctrl. QScrollBar::setValue clamps each
    // result to the bar's range.
    switch (event->key()) {
    case Qt::Key_PageUp:
        vertical->setValue(ctrl ? vertical->minimum() : vertical->value() - viewHeight);
        break;
    case Qt::Key_PageDown:
        vertical->setValue(ctrl ? vertical->maximum() : vertical->value() + viewHeight);
        break;
    case Qt::Key_Up:
        vertical->setValue(vertical->value() - vertical->singleStep());
        break;
    case Qt::Key_Down:
        vertical->setValue(vertical->value() + vertical->singleStep());
        break;
    case Qt::Key_Home:
        horizontal->setValue(horizontal->minimum());
        if (ctrl) {
            vertical->setValue(vertical->minimum());
        }
        break;
    case Qt::Key_End:
        horizontal->setValue(horizontal->maximum());
        if (ctrl) {
            vertical->setValue(vertical->maximum());
        }
        break;
    case Qt::Key_Left:
        horizontal->setValue(horizontal->value() - (ctrl ? viewWidth : horizontal->singleStep()));
        break;
    case Qt::Key_Right:
        horizontal->setValue(horizontal->value() + (ctrl ? viewWidth : horizontal->singleStep()));
        break;
    default:
        // Unhandled keys go to the base class without being accepted here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TPreviewForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The page-width and whole-page sizes depend on the view's size, so every resize lays the
    // panel out again.
    layoutPanel();
}

void TPreviewForm::closeEvent(QCloseEvent* event)
{
    // TPrintService connects this signal to OnPreviewClose. The form was given WA_DeleteOnClose,
    // so it is deleted after closing, and the service's QPointer then reads null.
    Q_EMIT closed();
    QWidget::closeEvent(event);
}

} // namespace brenvik
