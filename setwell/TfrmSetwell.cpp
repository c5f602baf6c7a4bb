// The window of Setwell; see TfrmSetwell.h.
#include "setwell/TfrmSetwell.h"

#include "client/ClientSettings.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/dialogs/ColorRef.h"
#include "common/dialogs/Dialogs.h"
#include "common/net/RoomKeys.h"
#include "setwell/SetwellDefaults.h"
#include "ui_TfrmSetwell.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace brenvik {

namespace {

// Title of every warning and error this window raises itself; admit() and the unlock warning use
// title() instead.
const QString ErrorTitle = QStringLiteral("错误");
// Shown by save() only after an enrolment was installed and no unlock password would remain; asked
// in confirmed-password mode, so the dialog takes it twice.
const QString UnlockPasswordPrompt =
    QStringLiteral("本机已登记到服务器。请设置计算机解锁密码（管理员在锁定屏幕上解除锁定时用，放弃则不设置）：");
// Shown after a successful save when the PC was just enrolled and still has no unlock password;
// the save itself is not undone.
const QString UnlockStaysOff = QStringLiteral("未设置计算机解锁密码：管理员不能在锁定屏幕上解除锁定，"
                                              "直到在“密码”页设置了计算机解锁密码，或由服务器下发密码。");

} // namespace

// The registry and dialogs are held by reference, so the caller keeps both alive for as long as
// the window exists.
TfrmSetwell::TfrmSetwell(Registry& registry, QString dataFolder, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_registry(registry)
    , m_dataFolder(std::move(dataFolder))
    , m_dialogs(dialogs)
    , ui(std::make_unique<Ui::TfrmSetwell>())
{
    // Must come first: every later step reaches its widgets through ui.
    ui->setupUi(this);
    // The confirming row keeps the names the buttons have always had.
    QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setText(QStringLiteral("确定"));
    ok->setDefault(true);
    QPushButton* cancel = ui->buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setText(QStringLiteral("取消"));
    // Looks the password widgets up by object name, so it needs setupUi done, and it must come
    // before fill(), which walks m_passwords.
    createPasswordRows();
    // Sizes that follow the font.
    for (QPushButton* chooser : {ui->btnBackground, ui->btnLanguage}) {
        // Three dots plus 24 px of padding, so the chooser buttons grow with the font.
        chooser->setFixedWidth(chooser->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    }
    for (QSpinBox* port : {ui->seLPort, ui->seRPort}) {
        // Room for six digits plus 40 px of margin, measured in the spin box's own font.
        port->setMinimumWidth(port->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 40);
    }

    // OK goes through btnOKClick, which closes the window only when the save succeeds; Cancel
    // closes without writing anything.
    connect(ok, &QPushButton::clicked, this, &TfrmSetwell::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnImport, &QPushButton::clicked, this, &TfrmSetwell::btnImportClick);
    connect(ui->btnRoomNameColor, &QPushButton::clicked, this, &TfrmSetwell::btnRoomNameColorClick);
    connect(ui->btnBackground, &QPushButton::clicked, this, [this] {
        chooseInto(ui->edtBackground, QStringLiteral("选择背景图片"),
                   QStringLiteral("位图 (*.bmp);;图片 (*.bmp *.png *.jpg *.jpeg);;所有文件 (*)"));
    });
    connect(ui->btnLanguage, &QPushButton::clicked, this, [this] {
        chooseInto(ui->edtLanguage, QStringLiteral("选择语言文件"), QStringLiteral("语言文件 (*.ini);;所有文件 (*)"));
    });
    // Each of these boxes governs other fields, so any toggle recomputes all of the enabling.
    for (QCheckBox* box : {ui->cbShowHomePage, ui->cbShowRoomName, ui->cbBuiltInTexts}) {
        connect(box, &QCheckBox::toggled, this, &TfrmSetwell::updateEnabling);
    }

    // Runs after the connections, so the boxes that fill() ticks are wired already; fill() still
    // ends with its own updateEnabling().
    fill();
}

TfrmSetwell::~TfrmSetwell() = default;

// Static and called before the window exists. An empty stored setup password admits at once; a
// cancel returns false silently; a wrong password warns once and returns false, with no second
// try.
bool TfrmSetwell::admit(const Registry& registry, Dialogs& dialogs)
{
    const QString stored = ClientSettings::load(registry).setupPassword;
    if (stored.isEmpty()) {
        return true;
    }
    const QString typed = dialogs.askText(QStringLiteral("请输入运行设置程序密码："), Dialogs::InputMode::Password);
    // Comparing with the cancel marker tells a cancelled prompt apart from typed text.
    if (typed == Dialogs::cancelledText()) {
        return false;
    }
    if (PasswordHash::verifyAside(stored, typed).matches) {
        return true;
    }
    dialogs.message(QStringLiteral("密码错误。"), title(), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    return false;
}

void TfrmSetwell::setNotice(const QString& notice)
{
    ui->lblNotice->setText(notice);
    // An empty notice hides the label, so it takes no room above the tabs.
    ui->lblNotice->setVisible(!notice.isEmpty());
}

// Builds one row per password from its name: "UnlockPassword", for example, gives
// edtUnlockPassword, edtUnlockPasswordCheck, cbClearUnlockPassword and lblUnlockPasswordState.
// m_passwords keeps this order, which is also the order passwordsMatch() checks in.
void TfrmSetwell::createPasswordRows()
{
    using Password = ClientSettings::Password;
    struct Kind
    {
        Password which;
        const char16_t* caption;
        const char16_t* objectName;
    };
    const Kind kinds[] = {
        {Password::Unlock, u"计算机解锁密码", u"UnlockPassword"},
        {Password::Exit, u"退出密码", u"ExitPassword"},
        {Password::Setup, u"运行设置程序密码", u"SetupPassword"},
        {Password::History, u"历史记录密码", u"HistoryPassword"},
        {Password::Download, u"下载密码", u"DownloadPassword"},
        {Password::VisitDisk, u"访问磁盘密码", u"VisitDiskPassword"},
    };
    for (const Kind& kind : kinds) {
        const QString name = QString::fromUtf16(kind.objectName);
        PasswordRow row{kind.which, QString::fromUtf16(kind.caption)};
        row.first = findChild<QLineEdit*>(QStringLiteral("edt") + name);
        row.second = findChild<QLineEdit*>(QStringLiteral("edt") + name + QStringLiteral("Check"));
        row.clear = findChild<QCheckBox*>(QStringLiteral("cbClear") + name);
        row.note = findChild<QLabel*>(QStringLiteral("lbl") + name + QStringLiteral("State"));
        // The form has to contain all four widgets for every row.
        Q_ASSERT(row.first && row.second && row.clear && row.note);
        m_passwords.append(row);
    }
    // Each lambda captures the row's index and looks the row up only when its box is toggled.
    for (qsizetype i = 0; i < m_passwords.size(); ++i) {
        QCheckBox* clear = m_passwords[i].clear;
        connect(clear, &QCheckBox::toggled, this, [this, i](bool checked) {
            PasswordRow& row = m_passwords[i];
            // Ticking clear empties both fields, so a typed password is not also stored; unticking
            // leaves them empty, which keeps the stored one.
            if (checked) {
                row.first->clear();
                row.second->clear();
            }
            updatePasswordRow(row);
        });
    }
}

void TfrmSetwell::fill()
{
    // Values that are absent show what Setwell would write for them.
    const ClientSettings settings =
        ClientSettings::load(m_registry, ClientSettings::Reading::Everything, SetwellDefaults::settings());
    // lockAtStart and gamesShown are optional; if still absent after the fallback, the box shows
    // ticked.
    ui->cbLockAtStart->setChecked(settings.lockAtStart.value_or(true));
    ui->cbAutoMode->setChecked(settings.autoMode);
    ui->cbShowShutDown->setChecked(settings.showShutDown);
    ui->cbHeadless->setChecked(settings.headless);
    ui->cbShowGames->setChecked(settings.gamesShown.value_or(true));
    ui->cbHideLockEntry->setChecked(settings.hideLockEntry);
    ui->cbHideDocuments->setChecked(settings.hideDocuments);
    ui->cbQuickLaunch->setChecked(settings.quickLaunch);
    ui->cbSendDisabled->setChecked(settings.sendDisabled);
    ui->cbReportToServer->setChecked(settings.reportToServer);
    ui->cbDoubleClick->setChecked(settings.doubleClickMode);
    ui->cbShowHomePage->setChecked(settings.showHomePage);
    ui->cbShowWall->setChecked(settings.showWall);
    ui->seLPort->setValue(settings.localPort);
    ui->seRPort->setValue(settings.remotePort);

    ui->edtHomePage->setText(settings.homePage);
    ui->edtBackground->setText(settings.backgroundPicture);
    // Three states: an empty string means built-in texts (box ticked, field empty); a path fills
    // the field; absent leaves the box unticked and the field empty.
    ui->cbBuiltInTexts->setChecked(settings.language && settings.language->isEmpty());
    ui->edtLanguage->setText(settings.language.value_or(QString()));

    ui->cbShowRoomName->setChecked(settings.showRoomName);
    ui->edtRoomName->setText(settings.roomName);
    setRoomNameColor(settings.roomNameColor);

    // Hashes are never shown; a row only learns whether its password is set, straight from the
    // registry.
    for (PasswordRow& row : m_passwords) {
        row.stored = ClientSettings::passwordSet(m_registry, row.which);
        updatePasswordRow(row);
    }
    showEnrolmentState();
    updateEnabling();
}

// The fields only turn grey: save() still reads their text, whatever their state.
void TfrmSetwell::updateEnabling()
{
    ui->edtHomePage->setEnabled(ui->cbShowHomePage->isChecked());
    ui->cbShowWall->setEnabled(ui->cbShowHomePage->isChecked());
    ui->edtRoomName->setEnabled(ui->cbShowRoomName->isChecked());
    ui->edtLanguage->setEnabled(!ui->cbBuiltInTexts->isChecked());
    ui->btnLanguage->setEnabled(!ui->cbBuiltInTexts->isChecked());
}

void TfrmSetwell::updatePasswordRow(PasswordRow& row)
{
    const bool clearing = row.clear->isChecked();
    // The note tells what the registry holds now, not what this save will do.
    row.note->setText(row.stored ? QStringLiteral("已设置密码") : QStringLiteral("未设置密码"));
    for (QLineEdit* field : {row.first, row.second}) {
        field->setEnabled(!clearing);
        // The placeholder tells that an empty pair keeps the stored password.
        field->setPlaceholderText(row.stored ? QStringLiteral("不修改") : QString());
    }
    // With no password stored there is nothing to remove.
    row.clear->setEnabled(row.stored || clearing);
}

void TfrmSetwell::setRoomNameColor(qint32 colorRef)
{
    // save() writes this member; the label only displays it.
    m_roomNameColor = colorRef;
    showColorRef(ui->lblRoomNameColor, colorRef);
}

void TfrmSetwell::btnRoomNameColorClick()
{
    // A cancelled picker returns nothing, and the colour stays as it was.
    if (const std::optional<qint32> picked =
            pickColorRef(this, QStringLiteral("机房名称的文字颜色"), m_roomNameColor)) {
        setRoomNameColor(*picked);
    }
}

void TfrmSetwell::chooseInto(QLineEdit* field, const QString& chooserTitle, const QString& filter)
{
    const QString file = chooseFile(chooserTitle, filter, field->text());
    // A cancel returns an empty name and leaves the field unchanged.
    if (!file.isEmpty()) {
        field->setText(QDir::toNativeSeparators(file));
    }
}

QString TfrmSetwell::chooseFile(const QString& chooserTitle, const QString& filter, const QString& current)
{
    QFileDialog chooser(this, chooserTitle);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setNameFilter(filter);
    const QFileInfo start(current);
    // Opens in the current file's folder when that folder exists, otherwise in the data folder;
    // with an empty current, the data folder.
    chooser.setDirectory(!current.isEmpty() && start.absoluteDir().exists() ? start.absolutePath() : m_dataFolder);
    // A cancel, or an accept with no file selected, returns an empty string.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        return {};
    }
    return chooser.selectedFiles().constFirst();
}

void TfrmSetwell::showEnrolmentState()
{
    // A chosen but not yet installed file takes precedence: the label announces it until "确定"
    // installs it.
    if (!m_pendingEnrolment.isEmpty()) {
        ui->lblEnrolment->setText(
            QStringLiteral("按“确定”后导入注册文件 %1。").arg(QDir::toNativeSeparators(m_pendingEnrolment)));
        return;
    }
    const RoomKeys::Loaded keys = RoomKeys::load(QDir(m_dataFolder).filePath(RoomKeys::fileName()));
    // Counts as enrolled only when room.key loads and names this computer; a key file without its
    // own entry shows as not enrolled.
    if (keys && keys->ownComputer() != nullptr) {
        ui->lblEnrolment->setText(QStringLiteral("本机已经以“%1”登记到服务器。").arg(keys->ownComputer()->name));
    } else {
        ui->lblEnrolment->setText(QStringLiteral("本机尚未登记到服务器"));
    }
}

// Only checks and remembers the file: nothing is installed before "确定", and choosing again
// replaces the pending file.
void TfrmSetwell::btnImportClick()
{
    const QString file =
        chooseFile(QStringLiteral("导入注册文件"), QStringLiteral("注册文件 (*.key *.enrol);;所有文件 (*)"), {});
    if (file.isEmpty()) {
        return;
    }
    // A file without keys is turned away now, not when confirming.
    const RoomKeys::Loaded keys = RoomKeys::loadEnrolment(file);
    if (!keys) {
        m_dialogs.message(QStringLiteral("这不是服务器为本机导出的注册文件。\n") + keys.error(), ErrorTitle,
                          Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        return;
    }
    m_pendingEnrolment = file;
    showEnrolmentState();
}

void TfrmSetwell::focusField(QWidget* field)
{
    for (int i = 0; i < ui->pcSettings->count(); ++i) {
        // isAncestorOf looks through every level, so a field nested in group boxes still finds its
        // tab.
        if (ui->pcSettings->widget(i)->isAncestorOf(field)) {
            ui->pcSettings->setCurrentIndex(i);
            break;
        }
    }
    field->setFocus();
}

bool TfrmSetwell::passwordsMatch()
{
    // Rows ticked for clearing are skipped, and two empty fields match. Only the first mismatch in
    // row order is reported; its fields are emptied and focused, and later rows wait for the next
    // OK.
    for (PasswordRow& row : m_passwords) {
        if (!row.clear->isChecked() && row.first->text() != row.second->text()) {
            m_dialogs.message(QStringLiteral("你输入的%1与确认密码不同，请再输入一次。").arg(row.caption), ErrorTitle,
                              Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
            row.first->clear();
            row.second->clear();
            focusField(row.first);
            return false;
        }
    }
    return true;
}

void TfrmSetwell::btnOKClick()
{
    // A mismatch or failed save keeps the window open with what was typed.
    if (!passwordsMatch()) {
        return;
    }
    if (save()) {
        accept();
    }
}

bool TfrmSetwell::save()
{
    // The passwords that change: removed, or replaced by the hash of the one
    // typed. A kept password that an older version stored scrambled gets its
    // hash now.
    struct PasswordChange
    {
        ClientSettings::Password which;
        QString hash; // empty: the value is removed
    };
    // Read without defaults, so kept passwords are the real registry values and unshown settings
    // keep what the registry has.
    const ClientSettings stored = ClientSettings::load(m_registry, ClientSettings::Reading::Everything);
    QList<PasswordChange> changes;
    for (const PasswordRow& row : m_passwords) {
        // Per row: clear means removal; an empty pair keeps the stored value, unless it is set but
        // not a hash, in which case it is hashed now. E.g. a stored non-hash "abc" with empty
        // fields gets plain = "abc", and its hash is written.
        QString plain = row.first->text();
        if (row.clear->isChecked()) {
            changes.append({row.which, {}});
            continue;
        }
        if (plain.isEmpty()) {
            const QString& kept = stored.password(row.which);
            if (kept.isEmpty() || PasswordHash::isHash(kept)) {
                continue;
            }
            plain = kept;
        }
        const QString hash = PasswordHash::hashAside(plain);
        // Fails before the enrolment or any registry write, so nothing has changed yet.
        if (hash.isEmpty()) {
            m_dialogs.message(QStringLiteral("无法保存密码（系统内存不足），设置没有保存。请再试一次。"), ErrorTitle,
                              Dialogs::Icon::Error, Dialogs::Buttons::Ok);
            return false;
        }
        changes.append({row.which, hash});
    }

    bool enrolled = false;
    if (!m_pendingEnrolment.isEmpty()) {
        // An empty string means the keys are installed; room.key is written before the registry,
        // so a later failed registry save leaves it in place.
        const QString error = RoomKeys::importEnrolment(m_pendingEnrolment, m_dataFolder);
        if (!error.isEmpty()) {
            m_dialogs.message(QStringLiteral("注册文件没有导入，设置没有保存。\n") + error, ErrorTitle,
                              Dialogs::Icon::Error, Dialogs::Buttons::Ok);
            return false;
        }
        // Cleared at once, so a repeated OK after a failed registry save does not import the file
        // again; the label switches to the installed state.
        m_pendingEnrolment.clear();
        showEnrolmentState();
        enrolled = true;
    }
    // Whether the PC has an unlock password once the changes are written.
    const auto unlockPasswordSet = [&] {
        for (const PasswordChange& change : changes) {
            if (change.which == ClientSettings::Password::Unlock) {
                return !change.hash.isEmpty();
            }
        }
        return !stored.unlockPassword.isEmpty();
    };
    // A PC enrolled without an unlock password refuses the administrator
    // unlock on its lock screen: as "setwell --import" does on a terminal,
    // the window asks for one.
    if (enrolled && !unlockPasswordSet()) {
        const QString typed = m_dialogs.askText(UnlockPasswordPrompt, Dialogs::InputMode::ConfirmedPassword);
        // An empty or cancelled answer leaves the PC without an unlock password; the warning
        // follows the save.
        if (!typed.isEmpty() && typed != Dialogs::cancelledText()) {
            const QString hash = PasswordHash::hashAside(typed);
            if (hash.isEmpty()) {
                m_dialogs.message(QStringLiteral("无法保存密码（系统内存不足），设置没有保存。请再试一次。"),
                                  ErrorTitle, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
                return false;
            }
            changes.append({ClientSettings::Password::Unlock, hash});
        }
    }

    // Starts from the stored values, so settings the window does not show keep theirs.
    ClientSettings settings = stored;
    settings.lockAtStart = ui->cbLockAtStart->isChecked();
    settings.autoMode = ui->cbAutoMode->isChecked();
    settings.showShutDown = ui->cbShowShutDown->isChecked();
    settings.headless = ui->cbHeadless->isChecked();
    settings.gamesShown = ui->cbShowGames->isChecked();
    settings.hideLockEntry = ui->cbHideLockEntry->isChecked();
    settings.hideDocuments = ui->cbHideDocuments->isChecked();
    settings.quickLaunch = ui->cbQuickLaunch->isChecked();
    settings.sendDisabled = ui->cbSendDisabled->isChecked();
    settings.reportToServer = ui->cbReportToServer->isChecked();
    settings.doubleClickMode = ui->cbDoubleClick->isChecked();
    settings.showHomePage = ui->cbShowHomePage->isChecked();
    settings.showWall = ui->cbShowWall->isChecked();
    settings.localPort = static_cast<quint16>(ui->seLPort->value());
    settings.remotePort = static_cast<quint16>(ui->seRPort->value());
    settings.homePage = ui->edtHomePage->text().trimmed();
    settings.backgroundPicture = ui->edtBackground->text().trimmed();
    // "语言": empty = the built-in texts; absent = default.ini when there is one.
    const QString language = ui->edtLanguage->text().trimmed();
    // E.g. box ticked gives an empty string; "zh.ini" typed gives that path; an empty field with
    // the box unticked removes the value.
    if (ui->cbBuiltInTexts->isChecked()) {
        settings.language = QString();
    } else if (!language.isEmpty()) {
        settings.language = language;
    } else {
        settings.language.reset();
    }
    settings.hasDesktopKey = true;
    settings.showRoomName = ui->cbShowRoomName->isChecked();
    settings.roomName = ui->edtRoomName->text().trimmed();
    settings.roomNameColor = m_roomNameColor;

    bool saved = false;
    {
        // The batch collects every write below; nothing counts as saved until commit() succeeds.
        Registry::Batch batch(m_registry);
        // The marker that Setwell has run, and anything else still missing.
        bool written = SetwellDefaults::writeMissing(m_registry).ok;
        // The call sits left of &&, so every write runs even after an earlier one failed.
        written = settings.save(m_registry) && written;
        for (const PasswordChange& change : changes) {
            written = (change.hash.isEmpty() ? ClientSettings::clearPassword(m_registry, change.which)
                                             : ClientSettings::storePassword(m_registry, change.which, change.hash)) &&
                      written;
        }
        // True only when each write and the commit succeeded.
        saved = batch.commit() && written;
    }
    if (!saved) {
        // The registry's own problem text is preferred; otherwise a generic message names the
        // settings file.
        const QString problem =
            m_registry.problem().isEmpty()
                ? QStringLiteral("无法保存设置文件 %1。").arg(QDir::toNativeSeparators(m_registry.filePath()))
                : m_registry.problem();
        m_dialogs.message(QStringLiteral("设置没有保存。") + problem, ErrorTitle, Dialogs::Icon::Error,
                          Dialogs::Buttons::Ok);
        return false;
    }
    // The settings are saved either way; this only warns that the administrator unlock stays off.
    if (enrolled && !unlockPasswordSet()) {
        m_dialogs.message(UnlockStaysOff, title(), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    }
    return true;
}

} // namespace brenvik
