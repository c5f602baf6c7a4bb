// The splash window shown while Server starts: the product's name, its
// version and the step under way (`Label3`). Borderless, on top of every
// window and centred on the screen.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmSplash;
}

namespace brenvik {

class TfrmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;

    // Shows the step and paints it at once, before the next step blocks.
    void setStep(const QString& text);
    QString step() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmSplash> ui;
};

} // namespace brenvik
