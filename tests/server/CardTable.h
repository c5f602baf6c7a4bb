// Member cards for the tests that read them: an SQLite data source in a
// temporary folder and a way to add rows to its userlist.
#pragma once

#include "common/Money.h"
#include "common/db/Database.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace brenvik::test {

// The defaults make a card in normal status with 50 yuan and jishi 600, with no end date and an
// empty password.
struct CardRow
{
    QString card;
    QString status = QStringLiteral("正常");
    Money remain = Money::fromYuan(50);
    qint64 jishi = 600;
    QDateTime vail; // invalid: no end date
    QString password;
    double zhekou = 100;
};

// Each instance owns its own temporary folder and SQLite file, so tests never see each other's
// rows.
class CardTable
{
public:
    CardTable()
    {
        DataSourceSettings settings;
        settings.engine = DataSourceSettings::Engine::SQLite;
        settings.sqliteFile = m_dir.filePath(QStringLiteral("brenvik.db"));
        // The counter gives each instance's Database a name that no earlier instance has used.
        m_database = std::make_unique<Database>(settings, QStringLiteral("cards-") + QString::number(++s_count));
        m_database->open();
    }

    Database& database() { return *m_database; }

    // UserName, AccountDate, tmemo and jingban always get the same fixed values. Only the card's
    // own fields come from the row.
    void add(const CardRow& row)
    {
        Query& q = m_database->query();
        q.setText(QStringLiteral("INSERT INTO userlist(UserName,AccountDate,CardId,remain,password,status,tmemo,"
                                 "zhekou,jishi,vail,jingban) VALUES(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:a1)"));
        q.bindText(QStringLiteral(":a"), QStringLiteral("李四"));
        q.bindDateTime(QStringLiteral(":b"), QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
        q.bindText(QStringLiteral(":c"), row.card);
        q.bindMoney(QStringLiteral(":d"), row.remain);
        q.bindText(QStringLiteral(":e"), row.password);
        q.bindText(QStringLiteral(":f"), row.status);
        q.bindText(QStringLiteral(":g"), QStringLiteral(" "));
        q.bindFloat(QStringLiteral(":h"), row.zhekou);
        q.bindInteger(QStringLiteral(":i"), row.jishi);
        q.bindDateTime(QStringLiteral(":j"), row.vail);
        q.bindText(QStringLiteral(":a1"), QStringLiteral("张三"));
        q.execute();
        // The query object is shared through database().query(), so it is cleared for whichever
        // call uses it next.
        q.clear();
    }

    void setPassword(const QString& card, const QString& password)
    {
        update(QStringLiteral("password"), card, password);
    }
    void setStatus(const QString& card, const QString& status) { update(QStringLiteral("status"), card, status); }

    QString storedPassword(const QString& card)
    {
        Query& q = m_database->query();
        q.setText(QStringLiteral("select password from userlist where cardid=:a"));
        q.bindText(QStringLiteral(":a"), card);
        q.open();
        // When no row has this card id, the result is a null QString.
        const QString stored = q.atEnd() ? QString() : q.value(0).toString();
        q.clear();
        return stored;
    }

private:
    void update(const QString& column, const QString& card, const QString& value)
    {
        Query& q = m_database->query();
        // The column name is spliced into the statement text, while the value and the card id are
        // bound.
        q.setText(QStringLiteral("UPDATE userlist SET %1=:a WHERE cardid=:b").arg(column));
        q.bindText(QStringLiteral(":a"), value);
        q.bindText(QStringLiteral(":b"), card);
        q.execute();
        q.clear();
    }

    static inline int s_count = 0;
    // m_dir is declared before m_database, so the folder exists when the database file is opened
    // and it outlives the database when both are destroyed.
    TempDir m_dir;
    std::unique_ptr<Database> m_database;
};

} // namespace brenvik::test
