#pragma once

#include "app/Failure.h"

#include <QString>
#include <QStringList>

namespace kvam {

// Where an upgrade keeps the values its typed columns refuse: the table, the
// row (its key and rowid), the column, the value as it was and why.
inline constexpr char SetAsideTable[] = "kvam_set_aside";
// The statement that creates it.
QString setAsideCreateStatement();

struct SchemaUpgradeResult {
    enum class Status {
        Unopened, // the file could not be opened: left to the connection to report
        UpToDate, // already of this version, or no database of ours
        Upgraded,
        Failed, // nothing was changed
    };
    Status status = Status::Unopened;
    // The values set aside, one text each, in the program's words.
    QStringList setAside;
    // Why it failed.
    QString error;
};

// Brings databaseFile to the schema of this version when it was made by an
// earlier one, in one transaction: from user_version 0 every table is rebuilt
// typed; from 1 on, the change history is added. A value its column refuses is not kept in the record: it goes
// with its table, key, column and reason into SetAsideTable, and the result
// lists it. Any failure (read-only file, disk full, locked, a newer version)
// rolls everything back: the file stays as it was.
SchemaUpgradeResult upgradeSchema(const QString &databaseFile);

// True when databaseFile is a database of ours of an earlier version; false
// too when it cannot be read (opening it later says why).
bool needsSchemaUpgrade(const QString &databaseFile);

// Reports an upgrade as the program and kvam-cli do: each value set aside as
// an entry of error.log, and notice, the text the caller shows once (caption
// "提示"), left empty when nothing was set aside. False when the program
// cannot go on, with failure "数据库升级失败，数据库未作任何更改，程序无法继续运行："
// and the reason, for the caller to report.
bool ReportSchemaUpgrade(const SchemaUpgradeResult &result, Failure &failure, QString &notice);

// What the program and kvam-cli do first with their database: when it needs
// an upgrade, upgrades it on a worker behind the wait window (a progress line
// in kvam-cli) and reports the result. False when the program cannot go on,
// with failure for the caller to report; notice as ReportSchemaUpgrade's.
bool UpgradeMainDatabase(const QString &databaseFile, Failure &failure, QString &notice);

} // namespace kvam
