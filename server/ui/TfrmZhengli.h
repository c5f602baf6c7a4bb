// "过滤显示数据": the member grid shows only the cards opened by an operator
// and/or on the days between two dates.
#pragma once

#include <QDate>
#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TfrmZhengli;
}

namespace brenvik {

class TfrmZhengli : public QDialog
{
    Q_OBJECT

public:
    struct Filter
    {
        std::optional<QString> jingban;
        std::optional<QDate> from;
        std::optional<QDate> to;
        bool any() const { return jingban || from; }
    };

    explicit TfrmZhengli(const QDate& today, QWidget* parent = nullptr);
    ~TfrmZhengli() override;

    // What the operator chose; nothing when cancelled.
    std::optional<Filter> chooseFilter();
    Filter filter() const;

private:
    std::unique_ptr<Ui::TfrmZhengli> ui;
};

} // namespace brenvik
