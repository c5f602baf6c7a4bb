/*
 * Shows the shut-down dialog over a disabled, patterned copy of the screen and turns the checked
 * radio button into a ShutDownChoice result code. run builds the cover under the wait cursor, then
 * runs the dialog modally. The cover and the dialog are both destroyed at the end of an inner
 * block, before ShutDownChoice::carryOut acts on the result. When carryOut hands back a
 * PayAndPowerOff object, the wait cursor is set again and is restored only by that object's
 * finished signal, which also warns the user when the session did not end.
 */
#include "client/ui/TfrmShutDown.h"

#include "client/ClientCore.h"
#include "client/ShutDownChoice.h"
#include "client/ui/LockBackground.h"
#include "common/dialogs/DialogButton.h"
#include "common/dialogs/Dialogs.h"
#include "common/net/Protocol.h"
#include "ui_TfrmShutDown.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace brenvik {

namespace {

// The screen as it is, patterned and out of reach while the dialog is open.
std::unique_ptr<LockBackground> coverScreen(QScreen* screen)
{
    auto cover = std::make_unique<LockBackground>();
    cover->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cover->setObjectName(QStringLiteral("shutDownCover"));
    cover->setPicture(LockBackground::patternedDesktop(screen, LockBackground::patternTile()));
    // Disabled, the cover takes no input, so clicks on the desktop picture do nothing while the
    // dialog is up.
    cover->setEnabled(false);
    // With no screen the cover keeps its default geometry and only its picture is set.
    if (screen != nullptr) {
        cover->setGeometry(screen->geometry());
    }
    cover->show();
    return cover;
}

} // namespace

TfrmShutDown::TfrmShutDown(ClientCore& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
    , m_core(core)
    , ui(std::make_unique<Ui::TfrmShutDown>())
{
    ui->setupUi(this);
    ui->Image1->setPixmap(LockBackground::patternTile());
    // Yes is the default button, so Enter confirms whichever choice is preselected.
    dialogButton(*ui->buttonBox, QDialogButtonBox::Yes, QStringLiteral("Button1"), QStringLiteral("是(&Y)"))
        ->setDefault(true);
    dialogButton(*ui->buttonBox, QDialogButtonBox::No, QStringLiteral("Button2"), QStringLiteral("否(&N)"));
    // "帮助(&H)" does nothing.
    dialogButton(*ui->buttonBox, QDialogButtonBox::Help, QStringLiteral("Button3"), QStringLiteral("帮助(&H)"));
    // accepted leads to Button1Click rather than plain accept, so that exec returns a
    // ShutDownChoice code instead of QDialog::Accepted.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TfrmShutDown::Button1Click);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // rbPay is preselected only while a session runs; otherwise the radio button the form checks
    // by default stays checked.
    if (m_core.sessionMode() != Protocol::notStartedMode()) {
        ui->rbPay->setChecked(true);
    }
}

TfrmShutDown::~TfrmShutDown() = default;

// The radio buttons are tested in the order Pay, Restart, LogOff; anything else, including none
// checked, ends as ShutDown.
void TfrmShutDown::Button1Click()
{
    if (ui->rbPay->isChecked()) {
        done(ShutDownChoice::Pay);
    } else if (ui->rbRestart->isChecked()) {
        done(ShutDownChoice::Restart);
    } else if (ui->rbLogOff->isChecked()) {
        done(ShutDownChoice::LogOff);
    } else {
        done(ShutDownChoice::ShutDown);
    }
}

void TfrmShutDown::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QScreen* target = screen();
    if (target == nullptr) {
        return;
    }
    const QRect area = target->geometry();
    const QSize size = frameGeometry().size();
    // Centring uses the frame size so the title bar counts. For example, a 1920×1080 screen and a
    // 400×200 frame give x = 760 and y = 440 − 40 = 400.
    move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2 - 40);
}

void TfrmShutDown::run(ClientCore& core, Dialogs& dialogs, QWidget* parent, int checkoutWaitMs)
{
    int result = QDialog::Rejected;
    {
        // The wait cursor covers only the screen grab for the cover and is restored before the
        // dialog opens.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
        // The cover lives until the end of this block, so it disappears together with the dialog,
        // before the choice is carried out.
        const std::unique_ptr<LockBackground> cover = coverScreen(screen);
        QApplication::restoreOverrideCursor();

        TfrmShutDown dialog(core, parent);
        result = dialog.exec();
    }
    // A null checkout means there is nothing left to wait for, so no cursor or message follows.
    PayAndPowerOff* checkout = ShutDownChoice::carryOut(core, result, checkoutWaitMs);
    if (checkout == nullptr) {
        return;
    }
    // The user sees that the PC is busy until Server has answered.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString title = core.applicationTitle();
    // dialogs is captured by reference, so the Dialogs object must outlive the checkout. checkout
    // is also the connection's context, so the connection ends with it.
    connect(checkout, &PayAndPowerOff::finished, checkout, [checkout, &dialogs, title] {
        QApplication::restoreOverrideCursor();
        if (checkout->state() == PayAndPowerOff::State::NotEnded) {
            dialogs.inform(PayAndPowerOff::notEndedText(), title, Dialogs::Icon::Warning);
        }
    });
}

} // namespace brenvik
