// The lock screen's background (Image1): a picture that covers the whole
// window, scaled to fill it without distortion. The picture is either the
// café's own "LockPic.bmp" or the desktop as it was when the PC was locked,
// dimmed and overlaid with the small pattern tile (Image2) every 64 pixels.
#pragma once

#include <QPixmap>
#include <QWidget>

class QScreen;

namespace brenvik {

class LockBackground : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TileSize = 33;
    static constexpr int TileStep = 64;

    explicit LockBackground(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }

    // The 33 × 33 pattern tile: a faint padlock on a transparent ground.
    static QPixmap patternTile();
    // The screen's current contents (a quiet gradient where the platform
    // cannot capture the screen), dimmed, with the tile drawn at every point
    // whose x and y are multiples of 64.
    static QPixmap patternedDesktop(QScreen* screen, const QPixmap& tile);
    // The tile drawn over a picture at every multiple of 64 from (0, 0).
    static void drawPattern(QPixmap& picture, const QPixmap& tile);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

} // namespace brenvik
