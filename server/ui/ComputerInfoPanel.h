// The left side of the main window: the note pad under its button `btnMemo`
// (sliding down into view and up out of it) and the information panel about
// the selected computers, with its links.
//
// The layout is the form ComputerInfoPanel.ui. Object names: pnlLeft (the
// panel itself), btnMemo, pnlMemo (the sliding frame), memo (the text),
// pnlInfo, pnlInfoHeader, imgInfo (the picture), lblTitle, lblState, lblLink1
// (refresh), lblSession, lblLink2 (add an additional charge), lblDetail
// (session and member-card text), lblLink3 (restart), lblLink4 (shut down),
// lblHelp, lblPrompt.
#pragma once

#include "common/Money.h"
#include "common/Result.h"
#include "server/room/ComputerEntry.h"
#include "server/ui/ComputerManagerIcons.h"

#include <QFrame>

#include <memory>

class QLabel;
class QTimer;

namespace Ui {
class ComputerInfoPanel;
}

namespace brenvik {

class ComputerInfoPanel : public QFrame
{
    Q_OBJECT

public:
    explicit ComputerInfoPanel(QWidget* parent = nullptr);
    ~ComputerInfoPanel() override;

    // Nothing selected: the room's help text for a list of rowCount rows.
    void showNoSelection(int rowCount);
    // count (two or more) rows selected; sum is what they owe together.
    void showSeveral(int count, const Result<Money>& sum);
    // One row; detail is the session and member-card text (empty when idle).
    void showOne(const ComputerEntry& entry, const QString& detail);

    // A link by its label's object name ("lblLink1" … "lblLink4"), or null.
    QLabel* link(const QString& name) const;
    // A link that cannot be used is shown as grey text, not as a link.
    void setLinkEnabled(const QString& name, bool enabled);

    // The note pad.
    QString memoText() const;
    void setMemoText(const QString& text);
    bool memoModified() const;
    void setMemoModified(bool modified);
    // Whether the pad is out (or on its way out).
    bool memoShown() const { return m_memoShown; }
    // Shows or hides the pad at once, without sliding.
    void setMemoShown(bool shown);
    // btnMemo: slides the pad in or out, slideStep pixels at a time.
    void toggleMemo();
    void setSlideStep(int pixels) { m_slideStep = qMax(1, pixels); }
    int slideStep() const { return m_slideStep; }

Q_SIGNALS:
    // A link was clicked: the object name of its label, "lblLink1" … "lblLink4".
    void linkActivated(const QString& link);
    // The note pad lost the keyboard focus.
    void memoLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void slideTick();
    // Shows these labels of the panel and hides the others.
    void showOnly(const QList<QLabel*>& shown);
    void setPicture(ComputerManagerIcons::Glyph glyph);

    std::unique_ptr<Ui::ComputerInfoPanel> ui;
    QList<QLabel*> m_links;
    QTimer* m_slideTimer = nullptr;
    bool m_memoShown = false;
    int m_slideStep = 10;
    ComputerManagerIcons::Glyph m_pictureGlyph = ComputerManagerIcons::Glyph::Room;
};

} // namespace brenvik
