#pragma once

#include <QString>

// Server mode is configured before the program's functions work on the
// server: what the program and kvam-cli say so that nobody takes the file's
// data for the server's.
namespace kvam {

// The question the desktop program asks at start-up (caption "选择") when
// data/server.conf is there; empty when it is not.
QString fileOnlyQuestion(const QString &appDir);

// The line kvam-cli's commands that work on the file write to standard
// error when data/server.conf is there; empty when it is not.
QString fileOnlyNotice(const QString &appDir, const QString &command);

// The line kvam-cli's commands that work on the server write to standard
// error when data/server.conf is there, naming the server; empty when not.
QString serverNotice(const QString &appDir, const QString &command);

// What the main window's status bar says of the database in use when
// data/server.conf is there; empty when it is not.
QString fileOnlyStatus(const QString &appDir);

} // namespace kvam
