// pg_dump and pg_restore; see PostgresTools.h.
#include "bakmora/PostgresTools.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace brenvik {

namespace {

// A server that does not answer is reported instead of waited for forever.
const QString ConnectTimeoutSeconds = QStringLiteral("10");

} // namespace

PostgresTools::PostgresTools(DataSourceSettings settings)
    : m_settings(std::move(settings))
{}

// These options are shared by pg_dump and pg_restore. The password is not among them; it goes
// through environment().
QStringList PostgresTools::connectionArguments() const
{
    return {
        QStringLiteral("--host=") + m_settings.host,
        QStringLiteral("--port=") + QString::number(m_settings.port),
        QStringLiteral("--username=") + m_settings.user,
        // Never wait for a password typed on a terminal nobody watches.
        QStringLiteral("--no-password"),
    };
}

QStringList PostgresTools::dumpArguments(const QString& file) const
{
    // pg_restore reads and lists only archive formats such as this custom one; a plain SQL dump
    // could not be checked with --list.
    return connectionArguments() + QStringList{QStringLiteral("--format=custom"), QStringLiteral("--file=") + file,
                                               QStringLiteral("--dbname=") + m_settings.database};
}

QStringList PostgresTools::restoreArguments(const QString& file) const
{
    // --clean with --if-exists drops each object before recreating it, and does not fail on
    // objects the database lacks. --single-transaction with --exit-on-error makes the first error
    // roll back everything. The archive is the last, positional argument.
    return connectionArguments() + QStringList{QStringLiteral("--clean"),
                                               QStringLiteral("--if-exists"),
                                               QStringLiteral("--single-transaction"),
                                               QStringLiteral("--exit-on-error"),
                                               QStringLiteral("--dbname=") + m_settings.database,
                                               file};
}

QProcessEnvironment PostgresTools::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty password leaves in force any PGPASSWORD already present in the system environment.
    if (!m_settings.password.isEmpty()) {
        environment.insert(QStringLiteral("PGPASSWORD"), m_settings.password);
    }
    // A timeout the operator has already set wins over the ten-second default.
    if (!environment.contains(QStringLiteral("PGCONNECT_TIMEOUT"))) {
        environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), ConnectTimeoutSeconds);
    }
    // Names the tools' sessions on the server, as seen for example in pg_stat_activity.
    environment.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("bakmora"));
    return environment;
}

QString PostgresTools::dump(const QString& file) const
{
    return run(QStringLiteral("pg_dump"), dumpArguments(file));
}

QString PostgresTools::restore(const QString& file) const
{
    return run(QStringLiteral("pg_restore"), restoreArguments(file));
}

QString PostgresTools::list(const QString& file, QString* contents) const
{
    QByteArray output;
    // --list writes the table of contents to standard output. contents is filled even when the
    // tool fails, then with whatever it printed.
    QString error = run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, &output);
    if (contents != nullptr) {
        *contents = QString::fromUtf8(output);
    }
    return error;
}

QString PostgresTools::run(const QString& tool, const QStringList& arguments, QByteArray* output) const
{
    // The tool is looked up on PATH; nothing is started when it cannot be found.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        return QStringLiteral("找不到 %1。请安装 PostgreSQL 的客户端程序（postgresql-client）。").arg(tool);
    }
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        return QStringLiteral("无法启动 %1：%2").arg(tool, process.errorString());
    }
    // Closing the write channel gives the tool end of input on its standard input.
    process.closeWriteChannel();
    // The process object keeps reading both channels while it waits, so the
    // tool never stalls on a full pipe.
    process.waitForFinished(-1);
    const QByteArray err = process.readAllStandardError();
    if (output != nullptr) {
        *output = process.readAllStandardOutput();
    }
    // A crashed or killed tool has no meaningful exit code, so this case is reported before the
    // code is looked at.
    if (process.exitStatus() != QProcess::NormalExit) {
        return QStringLiteral("%1 异常结束。").arg(tool);
    }
    if (process.exitCode() != 0) {
        // The tools write their messages in the system's local encoding. An exit code with no
        // message still gets a line naming the code.
        const QString said = QString::fromLocal8Bit(err).trimmed();
        return said.isEmpty() ? QStringLiteral("%1 失败（退出码 %2）。").arg(tool).arg(process.exitCode())
                              : QStringLiteral("%1 失败：%2").arg(tool, said);
    }
    return {};
}

} // namespace brenvik
