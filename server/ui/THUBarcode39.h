// A Code 39 barcode (see Code39.h) as a control: the bars of BarStr, a
// caption above them and the encoded text under them, drawn with QPainter.
//
// The same picture goes to paper through render(): in units of one module,
// scaled by the print rate, straight into the printer's painter (a sheet of
// barcodes draws each card number with render(…, barStr) and never repaints
// the control).
//
// Properties (their names as the member window's forms use them):
//   BarStr         the text to encode                                 ""
//   HeadStr        the caption above the bars                         ""
//   HeadStrHeight  the caption's height in text lines, 1 to 5         1
//   BarcodeHeight  the bar height step 1 to 5: 12, 24, 36, 48, 60     3 (36)
//   BarcodeColor   the colour of the bars and texts                   black
//   ShowBarStr     the encoded text under the bars, and the caption   true
//   CheckWord      a check character before the closing "*"           false
//   AutoSize       the control takes the picture's size               true
//   PrintRate      the scale of the printed picture, 1 to 5           1
//   Transparent    filled with the control's colour instead of white  false
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;

namespace brenvik {

class THUBarcode39 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString BarStr READ barStr WRITE setBarStr)
    Q_PROPERTY(QString HeadStr READ headStr WRITE setHeadStr)
    Q_PROPERTY(int HeadStrHeight READ headStrHeight WRITE setHeadStrHeight)
    Q_PROPERTY(int BarcodeHeight READ barcodeHeight WRITE setBarcodeHeight)
    Q_PROPERTY(QColor BarcodeColor READ barcodeColor WRITE setBarcodeColor)
    Q_PROPERTY(bool ShowBarStr READ showBarStr WRITE setShowBarStr)
    Q_PROPERTY(bool CheckWord READ checkWord WRITE setCheckWord)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(int PrintRate READ printRate WRITE setPrintRate)
    Q_PROPERTY(bool Transparent READ transparent WRITE setTransparent)

public:
    static constexpr int MaxHeadStrHeight = 5;
    static constexpr int HeightSteps = 5;
    static constexpr int BarHeightStep = 12;
    static constexpr int MaxPrintRate = 5;

    explicit THUBarcode39(QWidget* parent = nullptr);

    QString barStr() const { return m_barStr; }
    void setBarStr(const QString& text);
    QString headStr() const { return m_headStr; }
    void setHeadStr(const QString& text);
    int headStrHeight() const { return m_headStrHeight; }
    void setHeadStrHeight(int lines);
    int barcodeHeight() const { return m_barcodeHeight; }
    void setBarcodeHeight(int step);
    QColor barcodeColor() const { return m_barcodeColor; }
    void setBarcodeColor(const QColor& color);
    bool showBarStr() const { return m_showBarStr; }
    void setShowBarStr(bool show);
    bool checkWord() const { return m_checkWord; }
    void setCheckWord(bool check);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    int printRate() const { return m_printRate; }
    void setPrintRate(int rate);
    bool transparent() const { return m_transparent; }
    void setTransparent(bool transparent);

    // The bar height in units (12 to 60).
    int barPixels() const { return m_barcodeHeight * BarHeightStep; }
    // The encoded text as it is shown under the bars ("*C080*").
    QString symbol() const;
    // The picture of BarStr, or of another text with the same look, at a
    // scale (1 on screen).
    QSize pictureSize(int scale) const { return pictureSize(m_barStr, scale); }
    QSize pictureSize(const QString& barStr, int scale) const;

    // Draws the picture with its top left corner at `at` (device pixels of
    // the painter), scaled by printRate.
    using QWidget::render;
    void render(QPainter& painter, QPoint at, int printRate) const;
    void render(QPainter& painter, QPoint at, int printRate, const QString& barStr) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    int lineHeight() const;
    int captionHeight() const;
    int textHeight() const;
    void changed();

    QString m_barStr;
    QString m_headStr;
    int m_headStrHeight = 1;
    int m_barcodeHeight = 3;
    QColor m_barcodeColor = Qt::black;
    bool m_showBarStr = true;
    bool m_checkWord = false;
    bool m_autoSize = true;
    int m_printRate = 1;
    bool m_transparent = false;
};

} // namespace brenvik
