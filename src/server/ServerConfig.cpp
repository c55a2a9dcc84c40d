/*
 * Loads a server connection file of name=value lines into a ServerConfig. read checks that the
 * file exists, can be opened, is small and is valid UTF-8, then hands the text to parse. parse
 * accepts only host, port, dbname (or database) and user, each at most once, and refuses password
 * lines. Each failure returns nullopt with a message naming the file and, where it applies, the
 * line. of builds a config directly, and describe prints it as user@host:port/dbname.
 */
#include "server/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kvam {

namespace {

// A connection file holds a handful of lines.
constexpr qint64 MaxFileBytes = 64 * 1024;

// Counts C0 controls and DEL. A tab inside a value is refused; tabs at its ends are gone after
// trimming.
bool hasControlCharacters(const QString &value)
{
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

QString ServerConfig::fileIn(const QString &appDir)
{
    return QDir(appDir).filePath(QStringLiteral("data/server.conf"));
}

bool ServerConfig::existsIn(const QString &appDir) { return QFileInfo::exists(fileIn(appDir)); }

std::optional<ServerConfig> ServerConfig::read(const QString &file, QString *error)
{
    const QString name = QDir::toNativeSeparators(file);
    QFile f(file);
    if (!f.exists()) {
        *error = QStringLiteral("服务器连接文件%1不存在").arg(name);
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取服务器连接文件%1：%2").arg(name, f.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = f.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        *error = QStringLiteral("服务器连接文件%1过大，不是连接文件").arg(name);
        return std::nullopt;
    }
    // fromUtf8 replaces invalid bytes with U+FFFD, so the check also refuses a file that holds
    // that character itself.
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter)) {
        *error = QStringLiteral("服务器连接文件%1不是UTF-8文本").arg(name);
        return std::nullopt;
    }
    return parse(text, file, error);
}

std::optional<ServerConfig> ServerConfig::parse(const QString &text, const QString &file, QString *error)
{
    const QString name = QDir::toNativeSeparators(file);
    ServerConfig config;
    QSet<QString> seen;
    // Lines split on '\n' alone; the '\r' of a CRLF line is removed by the trim below. Reported
    // line numbers count from 1.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString where = QStringLiteral("服务器连接文件%1第%2行").arg(name).arg(i + 1);
        QString line = lines.at(i);
        // A byte-order mark is stripped from the first line only.
        if (i == 0 && line.startsWith(QChar(0xfeff)))
            line.remove(0, 1);
        // '#' starts a comment anywhere on a line, so no value can contain it.
        const qsizetype comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            *error = QStringLiteral("%1不是“名称=值”的格式：%2").arg(where, line);
            return std::nullopt;
        }
        // The split is at the first '=', so a value may itself contain '='. Keys compare without
        // case.
        QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        // Password keys are refused before the known-key check, so they get their own message.
        if (key == QLatin1String("password") || key == QLatin1String("passfile")) {
            *error = QStringLiteral("%1保存了密码。密码不能写在连接文件中，请删除这一行，"
                                    "把密码写入用户的~/.pgpass文件，或在程序询问时输入")
                         .arg(where);
            return std::nullopt;
        }
        if (key == QLatin1String("database"))
            key = QStringLiteral("dbname");
        const QStringList known{QStringLiteral("host"), QStringLiteral("port"), QStringLiteral("dbname"),
                                QStringLiteral("user")};
        if (!known.contains(key)) {
            *error = QStringLiteral("%1的设置项“%2”无法识别，只能是host、port、dbname、user").arg(where, key);
            return std::nullopt;
        }
        // The duplicate check runs after the alias is applied, so database and dbname in one file
        // count as a repeat.
        if (seen.contains(key)) {
            *error = QStringLiteral("%1再次设置了“%2”").arg(where, key);
            return std::nullopt;
        }
        seen.insert(key);
        if (value.isEmpty()) {
            *error = QStringLiteral("%1的“%2”没有值").arg(where, key);
            return std::nullopt;
        }
        if (hasControlCharacters(value)) {
            *error = QStringLiteral("%1的“%2”含有控制字符").arg(where, key);
            return std::nullopt;
        }
        // Port is optional. A file without it leaves m_port at the value the config was built
        // with.
        if (key == QLatin1String("port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (!ok || port < 1 || port > 65535) {
                *error = QStringLiteral("%1的端口号“%2”无效，应为1到65535之间的整数").arg(where, value);
                return std::nullopt;
            }
            config.m_port = port;
        } else if (key == QLatin1String("host")) {
            config.m_host = value;
        } else if (key == QLatin1String("dbname")) {
            config.m_database = value;
        } else {
            config.m_user = value;
        }
    }
    // host, dbname and user must each be set; a value can only be empty here when its key never
    // appeared.
    const std::pair<const char *, QString> required[] = {
        {"host", config.m_host}, {"dbname", config.m_database}, {"user", config.m_user}};
    for (const auto &[key, value] : required) {
        if (value.isEmpty()) {
            *error = QStringLiteral("服务器连接文件%1没有设置“%2”").arg(name, QLatin1String(key));
            return std::nullopt;
        }
    }
    return config;
}

QString ServerConfig::describe() const
{
    return QStringLiteral("%1@%2:%3/%4").arg(m_user, m_host).arg(m_port).arg(m_database);
}

// Takes the values as given, with none of parse's checks.
ServerConfig ServerConfig::of(const QString &host, int port, const QString &database, const QString &user)
{
    ServerConfig config;
    config.m_host = host;
    config.m_port = port;
    config.m_database = database;
    config.m_user = user;
    return config;
}

} // namespace kvam
