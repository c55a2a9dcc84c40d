#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace kvam::history {

// The sources a clerk sees in the history.
inline constexpr char EditorSource[] = "人员信息编辑";
inline constexpr char ReviewFlagsSource[] = "审核标志";
inline constexpr char DeletionSource[] = "删除";
inline constexpr char MigrationSource[] = "迁移";
inline constexpr char RestoreSource[] = "恢复历史版本";
// A package merge: named after the package's file.
QString importSource(const QString &packageFileName);

// Names the source of the changes that db makes next. Call it inside the
// writer's transaction, and clearChangeSource before committing, so that a
// change by another program is never put down to this writer. A database
// without history takes it as done.
bool setChangeSource(sqlite3 *db, const QString &source, QString *error = nullptr);
bool setChangeSource(const QSqlDatabase &db, const QString &source, QString *error = nullptr);
bool clearChangeSource(sqlite3 *db, QString *error = nullptr);
bool clearChangeSource(const QSqlDatabase &db, QString *error = nullptr);

} // namespace kvam::history
