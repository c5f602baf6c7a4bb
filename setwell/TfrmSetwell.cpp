// The window of Setwell; see TfrmSetwell.h.
#include "setwell/TfrmSetwell.h"

#include "client/ClientSettings.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/dialogs/ColorRef.h"
#include "common/dialogs/Dialogs.h"
#include "common/net/RoomKeys.h"
#include "setwell/SetwellDefaults.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace brenvik {

namespace {

const QString ErrorTitle = QStringLiteral("错误");

template <typename T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QSpinBox* portBox(const QString& name, QWidget* parent)
{
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(1, 65535);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 40);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

} // namespace

TfrmSetwell::TfrmSetwell(Registry& registry, QString dataFolder, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_registry(registry)
    , m_dataFolder(std::move(dataFolder))
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TfrmSetwell"));
    setWindowTitle(title());

    m_lblNotice = named(new QLabel(this), QStringLiteral("lblNotice"));
    m_lblNotice->setTextFormat(Qt::PlainText);
    m_lblNotice->setWordWrap(true);
    m_lblNotice->setVisible(false);

    m_tabs = named(new QTabWidget(this), QStringLiteral("pcSettings"));
    m_tabs->addTab(createClientPage(), QStringLiteral("常规"));
    m_tabs->addTab(createDesktopPage(), QStringLiteral("桌面"));
    m_tabs->addTab(createPasswordsPage(), QStringLiteral("密码"));

    auto* ok = named(new QPushButton(QStringLiteral("确定"), this), QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblNotice);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TfrmSetwell::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QCheckBox* box : {m_cbShowHomePage, m_cbShowRoomName, m_cbBuiltInTexts}) {
        connect(box, &QCheckBox::toggled, this, &TfrmSetwell::updateEnabling);
    }

    fill();
}

TfrmSetwell::~TfrmSetwell() = default;

bool TfrmSetwell::admit(const Registry& registry, Dialogs& dialogs)
{
    const QString stored =
        PasswordHash::fromSetting(registry.readText(RegistryKeys::client(), QStringLiteral("运行设置程序密码"), {}));
    if (stored.isEmpty()) {
        return true;
    }
    const QString typed = dialogs.askText(QStringLiteral("请输入运行设置程序密码："), Dialogs::InputMode::Password);
    if (typed == Dialogs::cancelledText()) {
        return false;
    }
    if (PasswordHash::verify(stored, typed).matches) {
        return true;
    }
    dialogs.message(QStringLiteral("密码错误。"), title(), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    return false;
}

void TfrmSetwell::setNotice(const QString& notice)
{
    m_lblNotice->setText(notice);
    m_lblNotice->setVisible(!notice.isEmpty());
}

QWidget* TfrmSetwell::createClientPage()
{
    auto* page = new QWidget(this);

    auto* start = new QGroupBox(QStringLiteral("启动和锁定"), page);
    m_cbLockAtStart =
        named(new QCheckBox(QStringLiteral("开机就锁定（上机后才能使用）"), start), QStringLiteral("cbLockAtStart"));
    m_cbAutoMode = named(new QCheckBox(QStringLiteral("自动模式（锁定屏幕不显示上机类型按钮）"), start),
                         QStringLiteral("cbAutoMode"));
    m_cbShowShutDown =
        named(new QCheckBox(QStringLiteral("锁定屏幕显示“关机”按钮"), start), QStringLiteral("cbShowShutDown"));
    m_cbHeadless =
        named(new QCheckBox(QStringLiteral("无界面模式（不显示开始按钮和桌面）"), start), QStringLiteral("cbHeadless"));
    auto* startLayout = new QVBoxLayout(start);
    for (QCheckBox* box : {m_cbLockAtStart, m_cbAutoMode, m_cbShowShutDown, m_cbHeadless}) {
        startLayout->addWidget(box);
    }

    auto* menu = new QGroupBox(QStringLiteral("开始菜单和任务栏"), page);
    m_cbShowGames = named(new QCheckBox(QStringLiteral("显示游戏"), menu), QStringLiteral("cbShowGames"));
    m_cbHideLockEntry =
        named(new QCheckBox(QStringLiteral("隐藏“锁定计算机”"), menu), QStringLiteral("cbHideLockEntry"));
    m_cbHideDocuments = named(new QCheckBox(QStringLiteral("隐藏“文档”"), menu), QStringLiteral("cbHideDocuments"));
    m_cbQuickLaunch =
        named(new QCheckBox(QStringLiteral("允许使用快速启动工具栏"), menu), QStringLiteral("cbQuickLaunch"));
    auto* menuLayout = new QVBoxLayout(menu);
    for (QCheckBox* box : {m_cbShowGames, m_cbHideLockEntry, m_cbHideDocuments, m_cbQuickLaunch}) {
        menuLayout->addWidget(box);
    }

    auto* server = new QGroupBox(QStringLiteral("与服务器通讯"), page);
    m_seLPort = portBox(QStringLiteral("seLPort"), server);
    m_seRPort = portBox(QStringLiteral("seRPort"), server);
    m_cbSendDisabled = named(new QCheckBox(QStringLiteral("禁止发送消息"), server), QStringLiteral("cbSendDisabled"));
    m_cbReportToServer = named(new QCheckBox(QStringLiteral("把历史记录和访问的网址发送到服务器"), server),
                               QStringLiteral("cbReportToServer"));
    auto* ports = new QFormLayout;
    ports->addRow(QStringLiteral("本机端口："), m_seLPort);
    ports->addRow(QStringLiteral("服务器端口："), m_seRPort);
    auto* serverLayout = new QVBoxLayout(server);
    serverLayout->addLayout(ports);
    serverLayout->addWidget(m_cbSendDisabled);
    serverLayout->addWidget(m_cbReportToServer);

    auto* grid = new QGridLayout(page);
    grid->addWidget(start, 0, 0);
    grid->addWidget(menu, 0, 1);
    grid->addWidget(server, 1, 0);
    grid->addWidget(createEnrolmentBox(), 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* TfrmSetwell::createEnrolmentBox()
{
    auto* box = new QGroupBox(QStringLiteral("登记到服务器"), this);
    m_lblEnrolment = named(new QLabel(box), QStringLiteral("lblEnrolment"));
    m_lblEnrolment->setTextFormat(Qt::PlainText);
    m_lblEnrolment->setWordWrap(true);
    auto* hint = new QLabel(QStringLiteral("注册文件由服务器导出（brenvik-server --export-enrolment）。"), box);
    hint->setWordWrap(true);
    hint->setEnabled(false);
    auto* import = named(new QPushButton(QStringLiteral("导入注册文件..."), box), QStringLiteral("btnImport"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(import);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(m_lblEnrolment);
    layout->addWidget(hint);
    layout->addStretch();
    layout->addLayout(row);
    connect(import, &QPushButton::clicked, this, &TfrmSetwell::btnImportClick);
    return box;
}

QLineEdit* TfrmSetwell::fileField(const QString& name, const QString& buttonName, const QString& chooserTitle,
                                  const QString& filter, QWidget* parent, QLayout*& row)
{
    auto* edit = named(new QLineEdit(parent), name);
    auto* button = named(new QPushButton(QStringLiteral("..."), parent), buttonName);
    button->setToolTip(chooserTitle);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    auto* layout = new QHBoxLayout;
    layout->setSpacing(4);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    row = layout;
    connect(button, &QPushButton::clicked, this, [this, edit, chooserTitle, filter] {
        const QString file = chooseFile(chooserTitle, filter, edit->text());
        if (!file.isEmpty()) {
            edit->setText(QDir::toNativeSeparators(file));
        }
    });
    return edit;
}

QWidget* TfrmSetwell::createDesktopPage()
{
    auto* page = new QWidget(this);
    QLayout* row = nullptr;

    auto* desktop = new QGroupBox(QStringLiteral("桌面"), page);
    auto* desktopForm = new QFormLayout(desktop);
    m_edtBackground =
        fileField(QStringLiteral("edtBackground"), QStringLiteral("btnBackground"), QStringLiteral("选择背景图片"),
                  QStringLiteral("位图 (*.bmp);;图片 (*.bmp *.png *.jpg *.jpeg);;所有文件 (*)"), desktop, row);
    m_edtBackground->setPlaceholderText(QStringLiteral("不显示背景图片"));
    desktopForm->addRow(QStringLiteral("背景图片："), row);
    m_cbDoubleClick =
        named(new QCheckBox(QStringLiteral("双击打开桌面图标"), desktop), QStringLiteral("cbDoubleClick"));
    desktopForm->addRow(m_cbDoubleClick);

    auto* room = new QGroupBox(QStringLiteral("机房名称"), page);
    m_cbShowRoomName =
        named(new QCheckBox(QStringLiteral("在桌面上显示机房名称"), room), QStringLiteral("cbShowRoomName"));
    m_edtRoomName = named(new QLineEdit(room), QStringLiteral("edtRoomName"));
    m_lblRoomNameColor = named(new QLabel(room), QStringLiteral("lblRoomNameColor"));
    m_lblRoomNameColor->setAutoFillBackground(true);
    m_lblRoomNameColor->setFrameShape(QFrame::Box);
    m_lblRoomNameColor->setFixedSize(48, 20);
    auto* color = named(new QPushButton(QStringLiteral("选择颜色..."), room), QStringLiteral("btnRoomNameColor"));
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(m_lblRoomNameColor);
    colorRow->addWidget(color);
    colorRow->addStretch();
    auto* roomForm = new QFormLayout(room);
    roomForm->addRow(m_cbShowRoomName);
    roomForm->addRow(QStringLiteral("名称："), m_edtRoomName);
    roomForm->addRow(QStringLiteral("文字颜色："), colorRow);
    connect(color, &QPushButton::clicked, this, &TfrmSetwell::btnRoomNameColorClick);

    // Client reads the start page and the wallpaper option only with "ShowHomePage".
    auto* homePage = new QGroupBox(QStringLiteral("启动、锁定和退出时"), page);
    m_cbShowHomePage = named(new QCheckBox(QStringLiteral("设置 Internet Explorer 的首页"), homePage),
                             QStringLiteral("cbShowHomePage"));
    m_edtHomePage = named(new QLineEdit(homePage), QStringLiteral("edtHomePage"));
    m_edtHomePage->setPlaceholderText(QStringLiteral("http://"));
    m_cbShowWall = named(new QCheckBox(QStringLiteral("同时清除桌面墙纸"), homePage), QStringLiteral("cbShowWall"));
    auto* homeForm = new QFormLayout(homePage);
    homeForm->addRow(m_cbShowHomePage);
    homeForm->addRow(QStringLiteral("首页："), m_edtHomePage);
    homeForm->addRow(m_cbShowWall);

    auto* language = new QGroupBox(QStringLiteral("语言"), page);
    m_edtLanguage =
        fileField(QStringLiteral("edtLanguage"), QStringLiteral("btnLanguage"), QStringLiteral("选择语言文件"),
                  QStringLiteral("语言文件 (*.ini);;所有文件 (*)"), language, row);
    m_btnLanguage = language->findChild<QPushButton*>(QStringLiteral("btnLanguage"));
    m_edtLanguage->setPlaceholderText(QStringLiteral("默认（客户端文件夹中的 default.ini）"));
    m_cbBuiltInTexts = named(new QCheckBox(QStringLiteral("不用语言文件（使用内置文字）"), language),
                             QStringLiteral("cbBuiltInTexts"));
    auto* languageForm = new QFormLayout(language);
    languageForm->addRow(QStringLiteral("语言文件："), row);
    languageForm->addRow(m_cbBuiltInTexts);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(desktop);
    layout->addWidget(room);
    layout->addWidget(homePage);
    layout->addWidget(language);
    layout->addStretch();
    return page;
}

QWidget* TfrmSetwell::createPasswordsPage()
{
    auto* page = new QWidget(this);
    struct Kind
    {
        const char16_t* name;
        const char16_t* caption;
        const char16_t* objectName;
    };
    const Kind kinds[] = {
        {u"计算机解锁密码", u"计算机解锁密码", u"UnlockPassword"},
        {u"退出密码", u"退出密码", u"ExitPassword"},
        {u"运行设置程序密码", u"运行设置程序密码", u"SetupPassword"},
        {u"历史记录密码", u"历史记录密码", u"HistoryPassword"},
        {u"DownloadPassword", u"下载密码", u"DownloadPassword"},
        {u"VisitDiskPassword", u"访问磁盘密码", u"VisitDiskPassword"},
    };
    auto* grid = new QGridLayout(page);
    int index = 0;
    for (const Kind& kind : kinds) {
        PasswordRow row;
        row.name = QString::fromUtf16(kind.name);
        row.caption = QString::fromUtf16(kind.caption);
        const QString objectName = QString::fromUtf16(kind.objectName);
        auto* box = new QGroupBox(row.caption, page);
        row.first = named(new QLineEdit(box), QStringLiteral("edt") + objectName);
        row.second = named(new QLineEdit(box), QStringLiteral("edt") + objectName + QStringLiteral("Check"));
        row.clear = named(new QCheckBox(QStringLiteral("清除密码"), box), QStringLiteral("cbClear") + objectName);
        row.note = named(new QLabel(box), QStringLiteral("lbl") + objectName + QStringLiteral("State"));
        for (QLineEdit* field : {row.first, row.second}) {
            field->setEchoMode(QLineEdit::Password);
        }
        row.clear->setToolTip(QStringLiteral("确定以后不再需要这个密码"));
        auto* state = new QHBoxLayout;
        state->addWidget(row.note);
        state->addStretch();
        state->addWidget(row.clear);
        auto* form = new QFormLayout(box);
        form->addRow(QStringLiteral("密码："), row.first);
        form->addRow(QStringLiteral("确认密码："), row.second);
        form->addRow(state);
        grid->addWidget(box, index / 2, index % 2);
        ++index;
        m_passwords.append(row);
    }
    for (qsizetype i = 0; i < m_passwords.size(); ++i) {
        QCheckBox* clear = m_passwords[i].clear;
        connect(clear, &QCheckBox::toggled, this, [this, i](bool checked) {
            PasswordRow& row = m_passwords[i];
            if (checked) {
                row.first->clear();
                row.second->clear();
            }
            updatePasswordRow(row);
        });
    }
    auto* hint = new QLabel(QStringLiteral("密码不会显示出来。两栏都空着就保留原来的密码。"), page);
    hint->setWordWrap(true);
    hint->setEnabled(false);
    grid->addWidget(hint, (index + 1) / 2, 0, 1, 2);
    grid->setRowStretch((index + 1) / 2 + 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

void TfrmSetwell::fill()
{
    const QString key = RegistryKeys::client();
    const auto flag = [&](const QString& name) {
        return m_registry.readBool(key, name, SetwellDefaults::flag(name));
    };
    m_cbLockAtStart->setChecked(flag(QStringLiteral("开机就锁定")));
    m_cbAutoMode->setChecked(flag(QStringLiteral("AutoMode")));
    m_cbShowShutDown->setChecked(flag(QStringLiteral("ShowShutDown")));
    m_cbHeadless->setChecked(flag(QStringLiteral("无界面模式")));
    m_cbShowGames->setChecked(flag(QStringLiteral("HideGame")));
    m_cbHideLockEntry->setChecked(flag(QStringLiteral("vLockMenu")));
    m_cbHideDocuments->setChecked(flag(QStringLiteral("CIH自动预警")));
    m_cbQuickLaunch->setChecked(flag(QStringLiteral("快速启动工具栏")));
    m_cbSendDisabled->setChecked(flag(QStringLiteral("SendMsg")));
    m_cbReportToServer->setChecked(flag(QStringLiteral("保存到服务器")));
    m_cbDoubleClick->setChecked(flag(QStringLiteral("单击使用模式")));
    m_cbShowHomePage->setChecked(flag(QStringLiteral("ShowHomePage")));
    m_cbShowWall->setChecked(flag(QStringLiteral("ShowWall")));
    const ClientSettings settings = ClientSettings::load(m_registry);
    m_seLPort->setValue(settings.localPort);
    m_seRPort->setValue(settings.remotePort);

    m_edtHomePage->setText(m_registry.readText(key, QStringLiteral("HomePage"), QString()));
    m_edtBackground->setText(settings.backgroundPicture);
    m_cbBuiltInTexts->setChecked(settings.language && settings.language->isEmpty());
    m_edtLanguage->setText(settings.language.value_or(QString()));

    m_cbShowRoomName->setChecked(settings.showRoomName);
    m_edtRoomName->setText(settings.roomName);
    setRoomNameColor(settings.roomNameColor);

    for (PasswordRow& row : m_passwords) {
        row.stored = !m_registry.readText(key, row.name, QString()).isEmpty();
        updatePasswordRow(row);
    }
    showEnrolmentState();
    updateEnabling();
}

void TfrmSetwell::updateEnabling()
{
    m_edtHomePage->setEnabled(m_cbShowHomePage->isChecked());
    m_cbShowWall->setEnabled(m_cbShowHomePage->isChecked());
    m_edtRoomName->setEnabled(m_cbShowRoomName->isChecked());
    m_edtLanguage->setEnabled(!m_cbBuiltInTexts->isChecked());
    m_btnLanguage->setEnabled(!m_cbBuiltInTexts->isChecked());
}

void TfrmSetwell::updatePasswordRow(PasswordRow& row)
{
    const bool clearing = row.clear->isChecked();
    row.note->setText(row.stored ? QStringLiteral("已设置密码") : QStringLiteral("未设置密码"));
    for (QLineEdit* field : {row.first, row.second}) {
        field->setEnabled(!clearing);
        field->setPlaceholderText(row.stored ? QStringLiteral("不修改") : QString());
    }
    // With no password stored there is nothing to remove.
    row.clear->setEnabled(row.stored || clearing);
}

void TfrmSetwell::setRoomNameColor(qint32 colorRef)
{
    m_roomNameColor = colorRef;
    showColorRef(m_lblRoomNameColor, colorRef);
}

void TfrmSetwell::btnRoomNameColorClick()
{
    if (const std::optional<qint32> picked =
            pickColorRef(this, QStringLiteral("机房名称的文字颜色"), m_roomNameColor)) {
        setRoomNameColor(*picked);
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
    chooser.setDirectory(!current.isEmpty() && start.absoluteDir().exists() ? start.absolutePath() : m_dataFolder);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        return {};
    }
    return chooser.selectedFiles().constFirst();
}

void TfrmSetwell::showEnrolmentState()
{
    if (!m_pendingEnrolment.isEmpty()) {
        m_lblEnrolment->setText(
            QStringLiteral("按“确定”后导入注册文件 %1。").arg(QDir::toNativeSeparators(m_pendingEnrolment)));
        return;
    }
    const RoomKeys::Loaded keys = RoomKeys::load(QDir(m_dataFolder).filePath(RoomKeys::fileName()));
    m_lblEnrolment->setText(keys ? QStringLiteral("本机已经登记到服务器。") : QStringLiteral("本机尚未登记到服务器"));
}

void TfrmSetwell::btnImportClick()
{
    const QString file =
        chooseFile(QStringLiteral("导入注册文件"), QStringLiteral("注册文件 (*.key *.enrol);;所有文件 (*)"), {});
    if (file.isEmpty()) {
        return;
    }
    // A file without keys is turned away now, not when confirming.
    const RoomKeys::Loaded keys = RoomKeys::load(file);
    if (!keys) {
        m_dialogs.message(QStringLiteral("这不是服务器导出的注册文件。\n") + keys.error(), ErrorTitle,
                          Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        return;
    }
    m_pendingEnrolment = file;
    showEnrolmentState();
}

void TfrmSetwell::focusField(QWidget* field)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->widget(i)->isAncestorOf(field)) {
            m_tabs->setCurrentIndex(i);
            break;
        }
    }
    field->setFocus();
}

bool TfrmSetwell::passwordsMatch()
{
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
    if (!passwordsMatch()) {
        return;
    }
    if (save()) {
        accept();
    }
}

bool TfrmSetwell::save()
{
    const QString key = RegistryKeys::client();

    // The passwords that change: removed, or replaced by the hash of the one
    // typed. A kept password that an older version stored scrambled gets its
    // hash now.
    struct PasswordChange
    {
        QString name;
        QString hash; // empty: the value is removed
    };
    QList<PasswordChange> changes;
    for (const PasswordRow& row : m_passwords) {
        QString plain = row.first->text();
        if (row.clear->isChecked()) {
            changes.append({row.name, {}});
            continue;
        }
        if (plain.isEmpty()) {
            const QString stored = m_registry.readText(key, row.name, QString());
            if (stored.isEmpty() || PasswordHash::isHash(stored)) {
                continue;
            }
            plain = PasswordHash::fromSetting(stored);
        }
        const QString hash = PasswordHash::hash(plain);
        if (hash.isEmpty()) {
            m_dialogs.message(QStringLiteral("无法保存密码（系统内存不足），设置没有保存。请再试一次。"), ErrorTitle,
                              Dialogs::Icon::Error, Dialogs::Buttons::Ok);
            return false;
        }
        changes.append({row.name, hash});
    }

    if (!m_pendingEnrolment.isEmpty()) {
        const QString error = RoomKeys::importEnrolment(m_pendingEnrolment, m_dataFolder);
        if (!error.isEmpty()) {
            m_dialogs.message(QStringLiteral("注册文件没有导入，设置没有保存。\n") + error, ErrorTitle,
                              Dialogs::Icon::Error, Dialogs::Buttons::Ok);
            return false;
        }
        m_pendingEnrolment.clear();
        showEnrolmentState();
    }

    bool written = true;
    bool saved = false;
    {
        Registry::Batch batch(m_registry);
        const auto yesNo = [&](const QString& name, const QCheckBox* box) {
            written = m_registry.writeBool(key, name, box->isChecked()) && written;
        };
        // The marker that Setwell has run, and anything else still missing.
        written = SetwellDefaults::writeMissing(m_registry).ok && written;
        yesNo(QStringLiteral("开机就锁定"), m_cbLockAtStart);
        yesNo(QStringLiteral("AutoMode"), m_cbAutoMode);
        yesNo(QStringLiteral("ShowShutDown"), m_cbShowShutDown);
        yesNo(QStringLiteral("无界面模式"), m_cbHeadless);
        yesNo(QStringLiteral("HideGame"), m_cbShowGames);
        yesNo(QStringLiteral("vLockMenu"), m_cbHideLockEntry);
        yesNo(QStringLiteral("CIH自动预警"), m_cbHideDocuments);
        yesNo(QStringLiteral("快速启动工具栏"), m_cbQuickLaunch);
        yesNo(QStringLiteral("SendMsg"), m_cbSendDisabled);
        yesNo(QStringLiteral("保存到服务器"), m_cbReportToServer);
        yesNo(QStringLiteral("单击使用模式"), m_cbDoubleClick);
        yesNo(QStringLiteral("ShowHomePage"), m_cbShowHomePage);
        yesNo(QStringLiteral("ShowWall"), m_cbShowWall);
        written = m_registry.writeInteger(key, QStringLiteral("LPort"), m_seLPort->value()) && written;
        written = m_registry.writeInteger(key, QStringLiteral("RPort"), m_seRPort->value()) && written;
        written = m_registry.writeText(key, QStringLiteral("HomePage"), m_edtHomePage->text().trimmed()) && written;
        written =
            m_registry.writeText(key, QStringLiteral("显示背景图片"), m_edtBackground->text().trimmed()) && written;

        // "语言": empty = the built-in texts; absent = default.ini when there is one.
        const QString language = m_edtLanguage->text().trimmed();
        if (m_cbBuiltInTexts->isChecked()) {
            written = m_registry.writeText(key, QStringLiteral("语言"), QString()) && written;
        } else if (!language.isEmpty()) {
            written = m_registry.writeText(key, QStringLiteral("语言"), language) && written;
        } else {
            written = m_registry.deleteValue(key, QStringLiteral("语言")) && written;
        }

        const QString desktop = RegistryKeys::clientDesktop();
        written = m_registry.writeBool(desktop, QStringLiteral("显示名称"), m_cbShowRoomName->isChecked()) && written;
        written = m_registry.writeText(desktop, QStringLiteral("机房名称"), m_edtRoomName->text().trimmed()) && written;
        written = m_registry.writeInteger(desktop, QStringLiteral("文字颜色"), m_roomNameColor) && written;

        for (const PasswordChange& change : changes) {
            written = (change.hash.isEmpty() ? m_registry.deleteValue(key, change.name)
                                             : m_registry.writeText(key, change.name, change.hash)) &&
                      written;
        }
        saved = batch.commit() && written;
    }
    if (!saved) {
        const QString problem =
            m_registry.problem().isEmpty()
                ? QStringLiteral("无法保存设置文件 %1。").arg(QDir::toNativeSeparators(m_registry.filePath()))
                : m_registry.problem();
        m_dialogs.message(QStringLiteral("设置没有保存。") + problem, ErrorTitle, Dialogs::Icon::Error,
                          Dialogs::Buttons::Ok);
        return false;
    }
    return true;
}

} // namespace brenvik
