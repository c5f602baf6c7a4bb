// The print-preview service: a page drawer (OnDraw: the surface and the page
// number, once per page) printed on a QPrinter or shown in the preview
// window TPreviewForm, of which it keeps at most one open.
//
//   TPrintService service;
//   service.setPageCount(2);
//   connect(&service, &TPrintService::OnDraw, [&](QPainter* p, int page) { ... });
//   service.Preview(window);            // or service.Print()
//
// The surface is the printable area of the printer's page in printer dots
// (pageSize(), at resolution() dots per inch), on paper and in the preview
// alike: fontPixels() sizes a font for it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace brenvik {

class TPreviewForm;

class TPrintService : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        Printed,
        NotStarted, // the printer could not start: nothing was printed
        Failed,     // the printer stopped before the end
    };

    explicit TPrintService(QObject* parent = nullptr);
    ~TPrintService() override;

    int PageCount() const { return m_pageCount; }
    // At least 1.
    void setPageCount(int count);
    QString PreviewerCaption() const { return m_caption; }
    void setPreviewerCaption(const QString& caption) { m_caption = caption; }

    // The printer, the default one at first.
    QPrinter& printer() { return *m_printer; }
    int resolution() const;
    // The drawing surface, in printer dots.
    QSize pageSize() const;
    // The pixel size of a font of that many points on the surface.
    int fontPixels(int points) const;

    // Shows the preview (restored and in front when it is open already).
    void Preview(QWidget* parent = nullptr);
    // The open preview, or null.
    TPreviewForm* previewForm() const;

    // OnPrint, then the pages from first to last (counted from 1) with a new
    // page between them.
    Outcome Print();
    Outcome Print(int firstPage, int lastPage);
    // The print dialog with the pages 1 to PageCount, then the chosen pages;
    // the preview is redrawn and OnPrinterSetupChange follows.
    void PrintDialog(QWidget* parent);
    // The printer set-up dialog; then as PrintDialog.
    void PrinterSetup(QWidget* parent);

    // Draws one page on a surface already mapped to the page.
    void drawPage(QPainter& painter, int page);

Q_SIGNALS:
    void OnDraw(QPainter* painter, int page);
    void OnPrint();
    void OnPreviewOpen();
    void OnPreviewClose();
    void OnPrinterSetupChange();

private:
    void setupChanged();

    std::unique_ptr<QPrinter> m_printer;
    int m_pageCount = 1;
    QString m_caption = QStringLiteral("打印预览");
    QPointer<TPreviewForm> m_form;
};

} // namespace brenvik
