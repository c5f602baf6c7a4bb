// The print preview: the current page on a white panel with a shadow, the
// zoom ("大小": 200% to 10%, "页宽", "整页"), the page buttons and the page
// text when there is more than one page, printing at once or through the
// print dialog, and the printer set-up. Only the page shown is drawn.
//
// Controls (TPreviewForm.ui): btnPrint "打印" ("立即打印"), btnPrintDialog
// "打印" ("显示打印对话框"), btnSetup "设置", cbZoom, btnPrev "上一页",
// btnNext "下一页", lblPage, sbPage (the scrolled view).
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TPreviewForm;
}

namespace brenvik {

class PreviewPage;
class TPrintService;

class TPreviewForm : public QWidget
{
    Q_OBJECT

public:
    // The zoom entries, in list order.
    enum class Zoom
    {
        Percent200,
        Percent150,
        Percent100,
        Percent75,
        Percent50,
        Percent25,
        Percent10,
        PageWidth,
        WholePage
    };

    TPreviewForm(TPrintService& service, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    int currentPage() const { return m_page; }
    void showPage(int page);
    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    // The panel's size for the zoom in the view's present size.
    QSize panelSize() const;
    // Redraws after a change of the printer or of the pages.
    void redraw();
    // The text of the page status: "第 n 页, 共 N 页".
    QString pageText() const;

Q_SIGNALS:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutPanel();
    void updatePageControls();

    TPrintService& m_service;
    std::unique_ptr<Ui::TPreviewForm> ui;
    PreviewPage* m_panel = nullptr;
    int m_page = 1;
    Zoom m_zoom = Zoom::WholePage;
};

} // namespace brenvik
