// The tabs of the settings dialog: controls and layout only (see TfrmSet.cpp
// for filling and confirming).
#include "server/settings/ServerSettings.h"
#include "server/ui/OperatorsPage.h"
#include "server/ui/PasswordPair.h"
#include "server/ui/RateRowsEditor.h"
#include "server/ui/TfrmSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace brenvik {

namespace {

template <typename T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// A sentence with a field in its gap: "上机者最少要上: [  ] 分钟".
QHBoxLayout* sentence(QWidget* before, QWidget* field, const QString& after, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(before);
    row->addWidget(field);
    if (!after.isEmpty()) {
        row->addWidget(new QLabel(after, parent));
    }
    row->addStretch();
    return row;
}

QHBoxLayout* sentence(const QString& before, QWidget* field, const QString& after, QWidget* parent)
{
    return sentence(new QLabel(before, parent), field, after, parent);
}

int screenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().width() : 1920;
}

} // namespace

QLineEdit* TfrmSet::numberEdit(const QString& name, int maxLength)
{
    auto* edit = named(new QLineEdit(this), name);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaxLength(maxLength);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(fontMetrics().horizontalAdvance(u'0') * (maxLength + 1) + 16);
    return edit;
}

QLineEdit* TfrmSet::moneyEdit(const QString& name)
{
    auto* edit = named(new QLineEdit(this), name);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), edit));
    edit->setMaxLength(10);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(90);
    return edit;
}

QWidget* TfrmSet::createGeneralPage()
{
    auto* page = new QWidget(this);

    auto* look = new QGroupBox(QStringLiteral("界面"), page);
    m_lblHandleColor = named(new QLabel(look), QStringLiteral("lblHandleColor"));
    m_lblHandleColor->setFixedSize(60, 22);
    m_lblHandleColor->setFrameShape(QFrame::Box);
    m_lblHandleColor->setAutoFillBackground(true);
    auto* pick = named(new QPushButton(QStringLiteral("..."), look), QStringLiteral("btnHandleColor"));
    pick->setFixedWidth(32);
    pick->setToolTip(QStringLiteral("选择主窗口手柄按钮的颜色（下次启动时生效）"));
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(m_lblHandleColor);
    colorRow->addWidget(pick);
    colorRow->addStretch();
    m_seDelay = named(new QSpinBox(look), QStringLiteral("seDelay"));
    m_seDelay->setRange(1, screenWidth());
    m_edtCafeName = named(new QLineEdit(look), QStringLiteral("edtCafeName"));
    m_edtCafeName->setToolTip(QStringLiteral("打印在收费单据上"));
    m_rbM1 = named(new QCheckBox(QStringLiteral("显示“解除锁定”菜单项"), look), QStringLiteral("rbM1"));
    m_rbM2 = named(new QCheckBox(QStringLiteral("显示“执行自定义命令”"), look), QStringLiteral("rbM2"));
    m_rbM3 = named(new QCheckBox(QStringLiteral("显示“查看当前任务”"), look), QStringLiteral("rbM3"));
    m_rbM3->setToolTip(QStringLiteral("下次启动时生效"));
    auto* lookForm = new QFormLayout(look);
    lookForm->addRow(QStringLiteral("手柄颜色："), colorRow);
    lookForm->addRow(QStringLiteral("收缩动画速度："), m_seDelay);
    lookForm->addRow(QStringLiteral("网吧名称："), m_edtCafeName);
    lookForm->addRow(m_rbM1);
    lookForm->addRow(m_rbM2);
    lookForm->addRow(m_rbM3);

    auto* system = new QGroupBox(QStringLiteral("系统"), page);
    m_cbGetAllMsg =
        named(new QCheckBox(QStringLiteral("用户将要下机时自动提醒"), system), QStringLiteral("cbGetAllMsg"));
    m_cbAuto = named(new QCheckBox(QStringLiteral("自动监测软件是否更新"), system), QStringLiteral("cbAuto"));
    m_cbAutoRun = named(new QCheckBox(QStringLiteral("开机时自动运行服务端"), system), QStringLiteral("cbAutoRun"));
    m_cbLargeIcon =
        named(new QCheckBox(QStringLiteral("不允许操作员使用其它软件"), system), QStringLiteral("cbLargeIcon"));
    m_cbLargeIcon->setToolTip(QStringLiteral("操作员账户登录以后只运行服务端，没有桌面"));
    m_FlatCheckBox1 = named(new QCheckBox(QStringLiteral("禁止修改系统时间"), system), QStringLiteral("FlatCheckBox1"));
    m_FlatCheckBox1->setToolTip(QStringLiteral("此项在本系统上不起作用，只保存设置。"));
    m_cbWarr = named(new QComboBox(system), QStringLiteral("cbWarr"));
    m_cbWarr->addItems({QStringLiteral("不提醒"), QStringLiteral("每次关闭程序的时候"), QStringLiteral("每5天提醒一次"),
                        QStringLiteral("每10天提醒一次"), QStringLiteral("每15天提醒一次")});
    m_cbDirIP = named(new QCheckBox(QStringLiteral("登录到目录服务器："), system), QStringLiteral("cbDirIP"));
    m_edtIP = named(new QLineEdit(system), QStringLiteral("edtIP"));
    auto* systemForm = new QFormLayout(system);
    systemForm->addRow(m_cbGetAllMsg);
    systemForm->addRow(m_cbAuto);
    systemForm->addRow(m_cbAutoRun);
    systemForm->addRow(m_cbLargeIcon);
    systemForm->addRow(m_FlatCheckBox1);
    systemForm->addRow(QStringLiteral("数据备份提醒："), m_cbWarr);
    systemForm->addRow(m_cbDirIP, m_edtIP);

    auto* client = new QGroupBox(QStringLiteral("客户端"), page);
    m_cbClientDlg =
        named(new QCheckBox(QStringLiteral("客户端下机显示下机对话框"), client), QStringLiteral("cbClientDlg"));
    m_cbsModes = named(new QComboBox(client), QStringLiteral("cbsModes"));
    m_cbsModes->addItems(
        {QStringLiteral("锁定客户计算机"), QStringLiteral("重新启动计算机"), QStringLiteral("关闭计算机")});
    m_cbIfFree =
        named(new QCheckBox(QStringLiteral("客户端在以下时间段开机不锁定"), client), QStringLiteral("cbIfFree"));
    m_dtpTime1 = named(new QTimeEdit(client), QStringLiteral("dtpTime1"));
    m_dtpTime2 = named(new QTimeEdit(client), QStringLiteral("dtpTime2"));
    for (QTimeEdit* time : {m_dtpTime1, m_dtpTime2}) {
        time->setDisplayFormat(QStringLiteral("HH:mm"));
    }
    auto* freeRow = new QHBoxLayout;
    freeRow->addSpacing(20);
    freeRow->addWidget(m_dtpTime1);
    freeRow->addWidget(new QLabel(QStringLiteral("至"), client));
    freeRow->addWidget(m_dtpTime2);
    freeRow->addStretch();
    auto* clientForm = new QFormLayout(client);
    clientForm->addRow(m_cbClientDlg);
    clientForm->addRow(QStringLiteral("会员从客户端下机以后："), m_cbsModes);
    clientForm->addRow(m_cbIfFree);
    clientForm->addRow(freeRow);

    auto* left = new QVBoxLayout;
    left->addWidget(look);
    left->addWidget(client);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(system);
    right->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    connect(pick, &QPushButton::clicked, this, &TfrmSet::btnHandleColorClick);
    return page;
}

QWidget* TfrmSet::createRatesPage()
{
    auto* page = new QWidget(this);

    auto* ratesBox = new QGroupBox(QStringLiteral("每小时价格（元）"), page);
    m_rates = new RateRowsEditor(ratesBox);
    auto* ratesLayout = new QVBoxLayout(ratesBox);
    ratesLayout->addWidget(m_rates);

    auto* rules = new QGroupBox(QStringLiteral("计费规则"), page);
    m_edtUnit = numberEdit(QStringLiteral("edtUnit"), 3);
    m_edtYuan = moneyEdit(QStringLiteral("edtYuan"));
    m_edtXishu = numberEdit(QStringLiteral("edtXishu"), 2);
    m_edtTongxiao = moneyEdit(QStringLiteral("edtTongxiao"));
    m_FlatEdit1 = numberEdit(QStringLiteral("FlatEdit1"), 4);
    m_cbZhekou = named(new QCheckBox(QStringLiteral("一次上机时间超过"), rules), QStringLiteral("cbZhekou"));
    m_edtfenzh = numberEdit(QStringLiteral("edtfenzh"), 4);
    m_edtLv = numberEdit(QStringLiteral("edtLv"), 3);
    auto* discountRow = sentence(m_cbZhekou, m_edtfenzh, QStringLiteral("分钟以后,按照原价的"), rules);
    discountRow->insertWidget(3, m_edtLv);
    discountRow->insertWidget(4, new QLabel(QStringLiteral("% 收取"), rules));
    auto* rulesLayout = new QVBoxLayout(rules);
    rulesLayout->addLayout(sentence(QStringLiteral("上机者最少要上:"), m_edtUnit, QStringLiteral("分钟"), rules));
    rulesLayout->addLayout(sentence(QStringLiteral("最小收费单位:"), m_edtYuan, QStringLiteral("元"), rules));
    rulesLayout->addLayout(sentence(QStringLiteral("整点超过"), m_edtXishu, QStringLiteral("分钟才算入收费"), rules));
    rulesLayout->addLayout(sentence(QStringLiteral("定额收费:"), m_edtTongxiao, QStringLiteral("元"), rules));
    rulesLayout->addLayout(
        sentence(QStringLiteral("上机时间时间超过"), m_FlatEdit1, QStringLiteral("分钟就不允许定额收费冲掉"), rules));
    rulesLayout->addLayout(discountRow);
    rulesLayout->addStretch();

    auto* listed = new QGroupBox(QStringLiteral("打折的计算机"), page);
    m_edtPayOff = numberEdit(QStringLiteral("edtPayOff"), 3);
    m_lbPayOff = named(new QListWidget(listed), QStringLiteral("lbPayOff"));
    m_lbPayOff->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* add = named(new QPushButton(QStringLiteral("增加计算机"), listed), QStringLiteral("btnAddComputer"));
    auto* remove = named(new QPushButton(QStringLiteral("删除计算机"), listed), QStringLiteral("btnDelComputer"));
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addStretch();
    auto* listedLayout = new QVBoxLayout(listed);
    listedLayout->addLayout(
        sentence(QStringLiteral("使用以下计算机按原价"), m_edtPayOff, QStringLiteral("%收取"), listed));
    listedLayout->addWidget(m_lbPayOff);
    listedLayout->addLayout(listButtons);

    auto* lower = new QHBoxLayout;
    lower->addWidget(rules, 3);
    lower->addWidget(listed, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ratesBox);
    layout->addLayout(lower, 1);

    m_numbers = {
        {m_edtUnit, QStringLiteral("最小计费单位"), false},
        {m_edtYuan, QStringLiteral("最小收费单位"), true},
        {m_edtXishu, QStringLiteral("整点超过的分钟数"), false},
        {m_edtTongxiao, QStringLiteral("定额收费"), true},
        {m_FlatEdit1, QStringLiteral("不允许定额收费冲掉的上机时间"), false},
        {m_edtfenzh, QStringLiteral("打折的上机时间"), false},
        {m_edtLv, QStringLiteral("折扣"), false},
        {m_edtPayOff, QStringLiteral("计算机打折"), false},
    };

    connect(m_cbZhekou, &QCheckBox::toggled, this, &TfrmSet::updateEnabling);
    connect(add, &QPushButton::clicked, this, &TfrmSet::btnAddComputerClick);
    connect(remove, &QPushButton::clicked, this, &TfrmSet::btnDelComputerClick);
    return page;
}

QWidget* TfrmSet::createBillingPage()
{
    auto* page = new QWidget(this);

    auto* settle = new QGroupBox(QStringLiteral("结账"), page);
    m_rbBill =
        named(new QRadioButton(QStringLiteral("使用在会员卡内预交款结算方式"), settle), QStringLiteral("rbBill"));
    m_rbFresh = named(new QRadioButton(QStringLiteral("使用直接收取现金方式结账"), settle), QStringLiteral("rbFresh"));
    m_cbNeedPass = named(new QCheckBox(QStringLiteral("使用会员卡需要校验密码"), settle), QStringLiteral("cbNeedPass"));
    m_cbMustPay =
        named(new QCheckBox(QStringLiteral("会员卡中金额不够也可以使用"), settle), QStringLiteral("cbMustPay"));
    auto* settleLayout = new QVBoxLayout(settle);
    settleLayout->addWidget(m_rbBill);
    settleLayout->addWidget(m_rbFresh);
    settleLayout->addSpacing(6);
    settleLayout->addWidget(m_cbNeedPass);
    settleLayout->addWidget(m_cbMustPay);

    auto* cards = new QGroupBox(QStringLiteral("会员卡"), page);
    m_rbIsT1 = named(new QRadioButton(QStringLiteral("会员只能看到会员卡上剩余机时"), cards), QStringLiteral("rbIsT1"));
    m_rbIst2 = named(new QRadioButton(QStringLiteral("会员只能看到会员卡上剩余金额"), cards), QStringLiteral("rbIst2"));
    m_cbEveryReply =
        named(new QCheckBox(QStringLiteral("不允许同一会员卡同时使用多次"), cards), QStringLiteral("cbEveryReply"));
    auto* cardsLayout = new QVBoxLayout(cards);
    cardsLayout->addWidget(m_rbIsT1);
    cardsLayout->addWidget(m_rbIst2);
    cardsLayout->addSpacing(6);
    cardsLayout->addWidget(m_cbEveryReply);

    auto* tokens = new QGroupBox(QStringLiteral("上机牌"), page);
    m_rComod1 = named(new QRadioButton(QStringLiteral("使用一机一牌方式"), tokens), QStringLiteral("rComod1"));
    m_rComod2 = named(new QRadioButton(QStringLiteral("使用一人一牌方式"), tokens), QStringLiteral("rComod2"));
    m_edtNum = numberEdit(QStringLiteral("edtNum"), 4);
    auto* tokensLayout = new QVBoxLayout(tokens);
    tokensLayout->addWidget(m_rComod1);
    tokensLayout->addWidget(m_rComod2);
    tokensLayout->addLayout(sentence(QStringLiteral("一共有"), m_edtNum, QStringLiteral("个上机牌"), tokens));

    auto* layout = new QGridLayout(page);
    layout->addWidget(settle, 0, 0);
    layout->addWidget(cards, 0, 1);
    layout->addWidget(tokens, 1, 0);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    m_numbers.append({m_edtNum, QStringLiteral("上机牌数"), false});
    return page;
}

QWidget* TfrmSet::createPasswordsPage()
{
    const ServerSettings& s = m_ctx.settings;
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);

    struct Group
    {
        const char16_t* title;
        PasswordPair::Names names;
        const QString& stored;
    };
    // In the order of the registry table.
    const std::array<Group, 6> groups = {{
        {u" 程序解锁密码",
         {QStringLiteral("edtProgPass"), QStringLiteral("edtProgPassCheck"), QStringLiteral("cbClearProgPass")},
         s.programUnlockPassword},
        {u" 计算机解锁密码",
         {QStringLiteral("edtCompPass"), QStringLiteral("edtCompPassCheck"), QStringLiteral("cbClearCompPass")},
         s.computerUnlockPassword},
        {u" 退出密码",
         {QStringLiteral("edtExitP"), QStringLiteral("edtExitM"), QStringLiteral("cbClearExitP")},
         s.exitPassword},
        {u" 数据操作(删除)密码",
         {QStringLiteral("edtTotP"), QStringLiteral("edtTotM"), QStringLiteral("cbClearTotP")},
         s.dataDeletionPassword},
        {u" 进入设置程序密码",
         {QStringLiteral("edtSetPas"), QStringLiteral("edtSetCheck"), QStringLiteral("cbClearSetPas")},
         s.settingsPassword},
        {u" 加钱、加机时密码",
         {QStringLiteral("edtQian"), QStringLiteral("edtQianChk"), QStringLiteral("cbClearQian")},
         s.addMoneyPassword},
    }};
    for (size_t i = 0; i < groups.size(); ++i) {
        auto* box = new QGroupBox(QString::fromUtf16(groups[i].title), page);
        m_pairs[i] = new PasswordPair(groups[i].names, QStringLiteral("密码："), groups[i].stored, box);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(m_pairs[i]);
        grid->addWidget(box, static_cast<int>(i) / 2, static_cast<int>(i) % 2);
    }

    auto* owner = new QGroupBox(QStringLiteral(" 老板远程查账"), page);
    m_cbRCheck = named(new QCheckBox(QStringLiteral("允许老板远程查账"), owner), QStringLiteral("cbRCheck"));
    // Everything below the check box is greyed with it.
    m_ownerFields = new QWidget(owner);
    m_edtUs = named(new QLineEdit(m_ownerFields), QStringLiteral("edtUs"));
    m_ownerPair =
        new PasswordPair({QStringLiteral("edtUsp"), QStringLiteral("edtUspCheck"), QStringLiteral("cbClearUsp")},
                         QStringLiteral("登录密码："), s.ownerLoginPassword, m_ownerFields);
    auto* ownerFieldsLayout = new QVBoxLayout(m_ownerFields);
    ownerFieldsLayout->setContentsMargins(0, 0, 0, 0);
    auto* ownerForm = new QFormLayout;
    ownerForm->addRow(QStringLiteral("登录名称："), m_edtUs);
    ownerFieldsLayout->addLayout(ownerForm);
    ownerFieldsLayout->addWidget(m_ownerPair);
    auto* ownerLayout = new QVBoxLayout(owner);
    ownerLayout->addWidget(m_cbRCheck);
    ownerLayout->addWidget(m_ownerFields);
    grid->addWidget(owner, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);

    // The order in which confirming compares them.
    m_passwords = {
        {m_pairs[1], QStringLiteral("你输入的计算机解锁密码与确认密码不同,请再输入一次.")},
        {m_pairs[0], QStringLiteral("你输入的程序解锁密码与确认密码不同,请再输入一次.")},
        {m_pairs[2], QStringLiteral("你输入的退出密码与确认密码不同,请再输入一次.")},
        {m_pairs[3], QStringLiteral("你输入的清空统计数据密码与确认密码不同,请再输入一次.")},
        {m_pairs[5], QStringLiteral("你输入的加钱、加机时密码与确认密码不同,请再输入一次.")},
        {m_pairs[4], QStringLiteral("你输入的进入设置程序密码与确认密码不同,请再输入一次.")},
        {m_ownerPair, QStringLiteral("你输入的老板远程查账登录密码与确认密码不同,请再输入一次.")},
    };

    connect(m_cbRCheck, &QCheckBox::toggled, this, &TfrmSet::updateEnabling);
    return page;
}

} // namespace brenvik
