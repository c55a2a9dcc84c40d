#pragma once

#include <QString>
#include <optional>

namespace kvam {

// The PostgreSQL database named by data/server.conf: key=value lines with
// libpq's keywords (host, port, dbname, user; "database" stands for dbname),
// "#" starts a comment. host may be a socket folder. The password is never
// kept here: libpq reads it from ~/.pgpass, or the program asks for it.
class ServerConfig {
public:
    static constexpr int DefaultPort = 5432;

    // data/server.conf of a program directory.
    static QString fileIn(const QString &appDir);
    static bool existsIn(const QString &appDir);

    // Reads file; nullopt with *error in the program's words when it is
    // missing, unreadable or wrong.
    static std::optional<ServerConfig> read(const QString &file, QString *error);
    // Parses the text of file (named in the messages).
    static std::optional<ServerConfig> parse(const QString &text, const QString &file, QString *error);

    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString database() const { return m_database; }
    QString user() const { return m_user; }
    // "user@host:port/database", for messages and the status bar.
    QString describe() const;

    static ServerConfig of(const QString &host, int port, const QString &database, const QString &user);

private:
    QString m_host;
    int m_port = DefaultPort;
    QString m_database;
    QString m_user;
};

} // namespace kvam
