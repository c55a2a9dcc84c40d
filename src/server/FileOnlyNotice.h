#pragma once

#include <QString>

// What the program and kvam-cli say of the database they work on while
// data/server.conf is there, so that nobody takes the file's data for the
// server's or the other way round.
namespace kvam {

// The line kvam-cli's commands that work on the file write to standard
// error when data/server.conf is there; empty when it is not.
QString fileOnlyNotice(const QString &appDir, const QString &command);

// The line kvam-cli's commands that work on the server write to standard
// error when data/server.conf is there, naming the server; empty when not.
QString serverNotice(const QString &appDir, const QString &command);

// What the main window's status bar says of the server in use, "数据库：服务器
// HOST:PORT/DATABASE（USER）" (HOST a socket folder for a Unix socket); empty
// when data/server.conf is not there or cannot be read.
QString serverStatus(const QString &appDir);

} // namespace kvam
