// The window of Setwell, "Brenvik网管软件设置程序": every setting of the
// café PC's Client on three tabs (what Client does, its desktop and start
// page, its passwords) and its enrolment with Server.
//
// Values that are absent are shown with Setwell's defaults. Passwords are
// hashes and never shown: each is typed twice, an empty pair keeps the stored
// one and "清除密码" removes it. "确定" checks the pairs, installs an
// enrolment file chosen with "导入注册文件..." and then writes every value in
// one save; "取消" leaves everything as it was. A PC enrolled so that would
// have no unlock password is asked for one (typed twice); left without, the
// window says that the administrator unlock stays off until one is set.
#pragma once

#include "client/ClientSettings.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace Ui {
class TfrmSetwell;
}

namespace brenvik {

class Dialogs;
class Registry;

class TfrmSetwell : public QDialog
{
    Q_OBJECT

public:
    static QString title() { return QStringLiteral("Brenvik网管软件设置程序"); }

    // The registry is the Client's (in dataFolder); it and the dialogs must
    // outlive the window.
    TfrmSetwell(Registry& registry, QString dataFolder, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmSetwell() override;

    // When "运行设置程序密码" is set, asks for it; true when the window may
    // open (no password, or the right one typed).
    static bool admit(const Registry& registry, Dialogs& dialogs);

    // A line shown above the tabs, e.g. a problem with the settings file.
    void setNotice(const QString& notice);

    // The enrolment file that "确定" will install; empty when none was chosen.
    QString pendingEnrolment() const { return m_pendingEnrolment; }

    // The handlers of the buttons.
    void btnOKClick();
    void btnImportClick();
    void btnRoomNameColorClick();

private:
    // A password typed twice.
    struct PasswordRow
    {
        ClientSettings::Password which;
        QString caption; // how the window calls it
        QLineEdit* first = nullptr;
        QLineEdit* second = nullptr;
        QCheckBox* clear = nullptr;
        QLabel* note = nullptr;
        bool stored = false;
    };

    void createPasswordRows();
    QString chooseFile(const QString& chooserTitle, const QString& filter, const QString& current);
    void chooseInto(QLineEdit* field, const QString& chooserTitle, const QString& filter);
    void fill();
    void updateEnabling();
    void updatePasswordRow(PasswordRow& row);
    void setRoomNameColor(qint32 colorRef);
    void showEnrolmentState();
    void focusField(QWidget* field);
    bool passwordsMatch();
    bool save();

    Registry& m_registry;
    QString m_dataFolder;
    Dialogs& m_dialogs;
    std::unique_ptr<Ui::TfrmSetwell> ui;
    QString m_pendingEnrolment;
    qint32 m_roomNameColor = 0;
    QList<PasswordRow> m_passwords;
};

} // namespace brenvik
