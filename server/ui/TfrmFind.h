// "查找": finds a member in the member grid by a part of the name and/or of
// the card number. Each press of "开始查找" goes on after the row found last
// ("从头开始查找" starts over and unchecks itself); the dialog stays open.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmFind;
}

namespace brenvik {

class Dialogs;

class TfrmFind : public QDialog
{
    Q_OBJECT

public:
    // Selects the next match from the start (fromStart) or after the
    // selected row; false when there is none.
    using Search = std::function<bool(const QString& name, const QString& card, bool fromStart)>;

    TfrmFind(Search search, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmFind() override;

    // Shown modally, "从头开始查找" checked.
    void findMembers();
    void findClick();

private:
    Search m_search;
    Dialogs& m_dialogs;
    std::unique_ptr<Ui::TfrmFind> ui;
};

} // namespace brenvik
