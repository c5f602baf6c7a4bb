// The viewer of Client's own history log ("历史记录"): the lines of
// Event.Log, refreshed or cleared on request. It is made for each use and
// shown modally from the start menu, behind the history password when one
// is set.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmHis;
}

namespace brenvik {

class ClientCore;

class TfrmHis : public QDialog
{
    Q_OBJECT

public:
    // Lines are drawn this high.
    static constexpr int LineHeight = 16;
    // The selected line: background, frame (Windows colour values) and blue text.
    static constexpr qint32 SelectedBackground = 0x50B7FC;
    static constexpr qint32 SelectedFrame = 0x48FEC;

    // Reads the log into the list.
    explicit TfrmHis(ClientCore& core, QWidget* parent = nullptr);
    ~TfrmHis() override;

    // The whole use: the history password when one is set ("放弃" or a wrong
    // answer: nothing opens), then the viewer, modally. True when it opened.
    static bool run(ClientCore& core, QWidget* parent);

    // " 　　　时间　　 　|　　　　　　　 具体动作" in the language.
    QString headerText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyLanguage();
    void readLog();
    void btnClearClick();

    ClientCore& m_core;
    std::unique_ptr<Ui::TfrmHis> ui;
};

} // namespace brenvik
