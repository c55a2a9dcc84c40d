#pragma once

#include "server/ServerConfig.h"

#include <QString>
#include <QStringList>

namespace kvam {

// The path of one of PostgreSQL's client programs (pg_dump, pg_restore): on
// PATH, or where Debian keeps them beside the server's version; empty when
// neither has it.
QString serverTool(const QString &name);

struct ToolRun {
    bool ok = false;
    QString error; // the tool's standard error, or why it did not run
};

// Runs tool (a path from serverTool) with arguments and waits for it.
ToolRun runTool(const QString &tool, const QStringList &arguments);

// The same against the database of config: the connection's arguments follow
// arguments, and the password this run was given reaches the tool, which
// never asks for one itself.
ToolRun runToolOn(const ServerConfig &config, const QString &tool, const QStringList &arguments);

} // namespace kvam
