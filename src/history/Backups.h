#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The automatic copies of the database under data/backup/: one before every
// import, code upgrade, migration and restore, named by the time it was made
// and what followed it ("20261212-193000-导入-office-a.ps.mdb").
namespace kvam {
class TaskReporter;
}

namespace kvam::backups {

inline constexpr int Kept = 10;
inline constexpr int OldAfterDays = 30;

struct Backup {
    QString name; // the file name, as kvam-cli restore-backup takes it
    QString file;
    QDateTime when;
    QString what;
    qint64 size = 0;
    // Tells apart copies made within one second: the higher, the later.
    int sequence = 0;
    // When the copy was written: tells apart the server's copies of one
    // second, whose names carry no sequence.
    QDateTime written;
};

struct Made {
    bool ok = false;
    QString file;
    // Why not, in the program's words.
    QString message;
};

// AppDir/data/backup.
QString folder();

// Copies of the database file (.mdb), or of the server database (.dump, made
// by the server's pg_dump for its pg_restore).
enum class Kind { File, Server };
// The kind of the database in use: the server when data/server.conf names one.
Kind inUse();
// The copies of kind, newest first.
QList<Backup> list(Kind kind);
// The copies of the database in use.
QList<Backup> list();
// Deletes all but the newest Kept copies of kind; spare, a copy about to be
// restored, is kept whatever its age.
void keepNewest(Kind kind, const QString &spare = {});

// Copies databaseFile (consistently, as of its last commit) into the folder,
// then keeps the newest Kept copies. When the disk lacks room for it, asks
// (选择) before deleting each copy older than OldAfterDays, oldest first; a
// copy is never deleted unasked to make room. Fails, and changes nothing,
// when there is still no room.
// A yes/no question to the clerk (caption 选择); without one the answer is no.
using Question = std::function<bool(const QString &text)>;
// How that question about an old copy begins, for a caller that answers it
// without a clerk.
QString oldCopyQuestionStart();
Made make(const QString &databaseFile, const QString &what, const Question &ask = {});
// Asks through a worker's reporter.
Question askingThrough(TaskReporter &reporter);

// The what of a backup before an import of the given packages.
QString beforeImport(const QStringList &packageFiles);
inline constexpr char BeforeCodeUpgrade[] = "代码升级";
inline constexpr char BeforeMigration[] = "迁移";
inline constexpr char BeforeRestore[] = "恢复备份前";

// Puts the backup called name back as databaseFile, after a backup of the
// database as it stands (BeforeRestore). The copy is checked first; nothing
// changes when it is damaged or the backup of the current database fails.
bool restore(const QString &name, const QString &databaseFile, QString *message, const Question &ask = {});

// The newest backup of the database in use made before an import, or none.
std::optional<Backup> lastImport();

// Tests stand in for the free space of the disk.
using FreeSpace = std::function<qint64(const QString &folder)>;
void setFreeSpaceProbe(FreeSpace probe);

} // namespace kvam::backups
