/*
 * Backs up, lists, prunes and restores copies of the database under folder(). A copy is taken as a
 * read-consistent snapshot into a hidden part file, renamed to a stamped name only once it is
 * complete and synced, and is followed by pruning to the newest Kept copies. makeRoom runs first
 * and, if the disk is short of space, may delete copies older than OldAfterDays, but only with the
 * clerk's consent. restore checks the chosen copy, backs up the current database while sparing
 * that copy, and then writes the copy back through SQLite's backup API. The free-space check goes
 * through a replaceable probe so tests can simulate a full disk.
 */
#include "history/Backups.h"

#include "app/BackgroundTask.h"
#include "app/untGlobal.h"
#include "data/Database.h"
#include "platform/Ui.h"
#include "server/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>

#include <filesystem>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kvam::backups {

// makeRoom builds every old-copy question from this prefix, so a caller answering without a clerk
// can recognise the question by how it starts.
QString oldCopyQuestionStart() { return QStringLiteral("磁盘空间不足，无法备份数据库。是否删除"); }

namespace {

// A function-local static holds the probe, so setFreeSpaceProbe replaces it for every later call;
// by default it measures the volume holding the folder.
FreeSpace &freeSpaceProbe()
{
    static FreeSpace probe = [](const QString &folder) { return QStorageInfo(folder).bytesAvailable(); };
    return probe;
}

const QRegularExpression &namePattern()
{
    // Captures the stamp, an optional sequence after a dot and the what. For
    // "yyyyMMdd-HHmmss.2-what.mdb" the sequence is 2; with no ".N", captured(2) is empty and toInt
    // gives 0.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8}-\\d{6})(?:\\.(\\d+))?-(.*)\\.(mdb|dump)$"));
    return pattern;
}

// A name that any file system takes: no separators, no control characters,
// no leading dot, not too long.
QString safeWhat(const QString &what)
{
    QString safe;
    for (const QChar c : what) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\')
            || c == QLatin1Char(':') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"')
            || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|'))
            safe += QLatin1Char('_');
        else
            safe += c;
    }
    // A leading dot would hide the file; cutting to 60 characters keeps names short whatever the
    // caller passes.
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return safe.left(60);
}

// "252.0 KB", as the file dialogs show sizes.
QString sizeText(qint64 bytes)
{
    // Gives one decimal in 1024-based units, as in "252.0 KB".
    return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Copies the committed state of from into to with SQLite's backup, which
// reads one consistent snapshot.
bool copyDatabase(const QString &from, const QString &to, QString *error)
{
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
              && sqlite3_open_v2(QFile::encodeName(to).constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr)
                     == SQLITE_OK;
    if (ok) {
        // Waits up to 5 seconds for a writer's lock instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(source, 5000);
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
        ok = backup != nullptr;
        int rc = SQLITE_OK;
        // Copies 4096 pages per step until the step stops returning SQLITE_OK; only SQLITE_DONE
        // counts as a finished copy.
        while (ok && (rc = sqlite3_backup_step(backup, 4096)) == SQLITE_OK) {
        }
        ok = ok && rc == SQLITE_DONE;
        if (backup)
            sqlite3_backup_finish(backup);
        // sqlite3_backup_finish records any backup failure on the target connection, so the
        // target's error code is checked again afterwards.
        ok = ok && sqlite3_errcode(target) == SQLITE_OK;
    }
    if (!ok && error) {
        // Reports the target's error if it has one, else the source's; if neither connection
        // opened, it falls back to SQLITE_CANTOPEN.
        sqlite3 *failed = target && sqlite3_errcode(target) != SQLITE_OK ? target : source;
        const int code = failed ? sqlite3_extended_errcode(failed) : SQLITE_CANTOPEN;
        *error = databaseFailureText(code, failed ? QString::fromUtf8(sqlite3_errmsg(failed)) : QString());
    }
    sqlite3_close(target);
    sqlite3_close(source);
    return ok;
}

// A copy of the file as of its last commit: while this connection holds a
// read transaction no writer can commit to a database with a rollback
// journal, so the file's bytes are one consistent state (a hot journal is
// rolled back first). A database in WAL mode is copied page by page.
bool snapshotDatabase(const QString &from, const QString &to, QString *error)
{
    sqlite3 *source = nullptr;
    // Opened for writing so that a hot journal left by a crashed writer can be rolled back before
    // the bytes are read.
    bool ok =
        sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok)
        sqlite3_busy_timeout(source, 5000);
    sqlite3_stmt *mode = nullptr;
    // BEGIN alone takes no lock; the read of sqlite_schema starts the read transaction that keeps
    // writers from committing until COMMIT.
    ok = ok && sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK
         && sqlite3_prepare_v2(source, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK
         && sqlite3_step(mode) == SQLITE_ROW;
    const bool wal = ok && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    if (!ok && error)
        *error = databaseFailureText(sqlite3_extended_errcode(source), QString::fromUtf8(sqlite3_errmsg(source)));
    // This file copy is made only outside WAL mode; for WAL the work is left to copyDatabase once
    // the read transaction has ended.
    if (ok && !wal) {
        // A file system that shares extents makes the copy at once.
        QFile original(from), copy(to);
        std::error_code code;
        // FICLONE makes the copy share the original's extents; if any step fails, the copy falls
        // back to copy_file, which overwrites the target.
        const bool cloned = original.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate)
                            && ::ioctl(copy.handle(), FICLONE, original.handle()) == 0;
        copy.close();
        if (!cloned)
            std::filesystem::copy_file(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                                       std::filesystem::copy_options::overwrite_existing, code);
        // On disk before the change it guards against is made.
        ok = !code && copy.open(QIODevice::ReadWrite) && ::fsync(copy.handle()) == 0;
        // The sync must succeed before the copy counts as made, because the caller's change
        // follows right after it.
        if (!ok && error)
            *error = code ? QString::fromLocal8Bit(code.message().c_str()) : copy.errorString();
    }
    // Ends the read transaction on every path, including failure, so writers are released before
    // returning.
    sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(source);
    return ok && (!wal || copyDatabase(from, to, error));
}

bool quickCheck(const QString &file, QString *error)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt *statement = nullptr;
    // quick_check returns the single row "ok" for a sound file; anything else in the first row, or
    // no row at all, counts as damage.
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK
         && sqlite3_step(statement) == SQLITE_ROW
         && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "ok") == 0;
    sqlite3_finalize(statement);
    if (!ok && error)
        *error = QStringLiteral("备份文件已损坏（%1）").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close(db);
    return ok;
}

// Makes room for bytes, asking before each old copy it deletes.
bool makeRoom(qint64 bytes, const QString &spare, const Question &ask)
{
    // Only copies older than this cutoff, excluding spare, are ever offered for deletion.
    const QDateTime old = QDateTime::currentDateTime().addDays(-OldAfterDays);
    QList<Backup> copies = list(Kind::File);
    // list returns newest first, so reversing it offers the oldest copies first.
    std::reverse(copies.begin(), copies.end());
    for (const Backup &b : copies) {
        // The space is measured again before each candidate, so deletion stops as soon as there is
        // room.
        if (freeSpaceProbe()(folder()) >= bytes)
            return true;
        if (b.when >= old || b.name == spare)
            continue;
        // Without ask, nothing is deleted and the loop only keeps re-measuring.
        if (ask
            && ask(oldCopyQuestionStart()
                   + QStringLiteral("%1的备份“%2”（%3）以腾出空间？")
                         .arg(b.when.toString(QStringLiteral("yyyy-MM-dd HH:mm")), b.what, sizeText(b.size))))
            QFile::remove(b.file);
    }
    return freeSpaceProbe()(folder()) >= bytes;
}

Made makeSparing(const QString &databaseFile, const QString &what, const QString &spare, const Question &ask);

} // namespace

QString folder() { return AppDir + QStringLiteral("/data/backup"); }

// Chooses the server kind when a server configuration exists in AppDir, and the file kind
// otherwise.
Kind inUse() { return ServerConfig::existsIn(AppDir) ? Kind::Server : Kind::File; }

QList<Backup> list() { return list(inUse()); }

void keepNewest(Kind kind, const QString &spare)
{
    const QList<Backup> copies = list(kind);
    // copies is newest first, so positions from Kept onward are the older copies; spare survives
    // even there, so up to Kept + 1 copies can remain.
    for (qsizetype i = Kept; i < copies.size(); ++i) {
        if (copies.at(i).name != spare)
            QFile::remove(copies.at(i).file);
    }
}

QList<Backup> list(Kind kind)
{
    QList<Backup> copies;
    const QString suffix = kind == Kind::Server ? QStringLiteral("*.dump") : QStringLiteral("*.mdb");
    const QFileInfoList files = QDir(folder()).entryInfoList({suffix}, QDir::Files);
    for (const QFileInfo &f : files) {
        const QRegularExpressionMatch m = namePattern().match(f.fileName());
        if (!m.hasMatch())
            continue;
        // A name that matches the pattern but has an impossible stamp gives an invalid time and is
        // skipped.
        const QDateTime when = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        if (when.isValid())
            copies << Backup{f.fileName(),          f.absoluteFilePath(), when, m.captured(3), f.size(),
                             m.captured(2).toInt(), f.lastModified()};
    }
    // Orders by stamp, then by sequence, then by write time, all descending; the last key
    // separates server copies made in the same second.
    std::sort(copies.begin(), copies.end(), [](const Backup &a, const Backup &b) {
        if (a.when != b.when)
            return a.when > b.when;
        return a.sequence != b.sequence ? a.sequence > b.sequence : a.written > b.written;
    });
    return copies;
}

QString beforeImport(const QStringList &packageFiles)
{
    // With three packages the what is the prefix, the first file's name and a count of 3.
    QString what = QStringLiteral("导入-") + QFileInfo(packageFiles.value(0)).fileName();
    if (packageFiles.size() > 1)
        what += QStringLiteral("等%1个文件").arg(packageFiles.size());
    return what;
}

Made make(const QString &databaseFile, const QString &what, const Question &ask)
{
    return makeSparing(databaseFile, what, {}, ask);
}

Question askingThrough(TaskReporter &reporter)
{
    // The returned function keeps a reference to reporter, which must outlive it.
    return [&reporter](const QString &text) {
        return reporter.ask(text, QStringLiteral("选择"), MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes;
    };
}

namespace {

Made makeSparing(const QString &databaseFile, const QString &what, const QString &spare, const Question &ask)
{
    Made made;
    // mkpath succeeds when the folder already exists.
    if (!QDir().mkpath(folder())) {
        made.message = QStringLiteral("无法建立备份目录") + folder();
        return made;
    }
    // Reserves one extra MiB above the file's size: a 5 MiB database needs 6 MiB free.
    const qint64 needed = QFileInfo(databaseFile).size() + (1 << 20);
    if (!makeRoom(needed, spare, ask)) {
        made.message = QStringLiteral("磁盘空间不足，无法备份数据库（需要%1）").arg(sizeText(needed));
        return made;
    }
    QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The first copy in a second gets no suffix, and later ones get one more than the highest
    // sequence so far. If one copy with this stamp exists, its sequence parses as 0, so the new
    // one gets ".1".
    int sequence = -1;
    for (const Backup &b : list(Kind::File)) {
        if (b.when.toString(QStringLiteral("yyyyMMdd-HHmmss")) == stamp)
            sequence = std::max(sequence, b.sequence);
    }
    if (sequence >= 0)
        stamp += QStringLiteral(".%1").arg(sequence + 1);
    const QString name = stamp + QStringLiteral("-") + safeWhat(what) + QStringLiteral(".mdb");
    const QString file = folder() + QLatin1Char('/') + name;
    // The leading dot and the .part ending keep an unfinished copy out of the "*.mdb" listing.
    // Removing any leftover part first means the snapshot starts from an empty target.
    const QString part = folder() + QStringLiteral("/.") + name + QStringLiteral(".part");
    QFile::remove(part);
    QString error;
    // Removes the part file on failure, so a failed copy leaves nothing behind.
    if (!snapshotDatabase(databaseFile, part, &error) || !QFile::rename(part, file)) {
        QFile::remove(part);
        made.message = QStringLiteral("无法备份数据库：") + (error.isEmpty() ? file : error);
        return made;
    }
    // Pruning runs only after the new copy exists, so a failure never loses an old copy.
    keepNewest(Kind::File, spare);
    made.ok = true;
    made.file = file;
    return made;
}

} // namespace

bool restore(const QString &name, const QString &databaseFile, QString *message, const Question &ask)
{
    std::optional<Backup> chosen;
    // Looks only among the file kind's copies, matching the whole file name.
    for (const Backup &b : list(Kind::File)) {
        if (b.name == name)
            chosen = b;
    }
    if (!chosen) {
        *message = QStringLiteral("没有名为“%1”的备份").arg(name);
        return false;
    }
    QString error;
    if (!quickCheck(chosen->file, &error)) {
        *message = QStringLiteral("无法恢复备份“%1”：%2").arg(name, error);
        return false;
    }
    // Passes name as spare, so neither makeRoom nor keepNewest deletes the copy about to be
    // restored.
    const Made before = makeSparing(databaseFile, QString::fromUtf8(BeforeRestore), name, ask);
    if (!before.ok) {
        *message = QStringLiteral("恢复前未能备份当前数据库，没有恢复：") + before.message;
        return false;
    }
    // The backup goes into the database through SQLite, in one transaction:
    // other connections see the old or the new database, never a mixture.
    if (!copyDatabase(chosen->file, databaseFile, &error)) {
        *message = QStringLiteral("无法恢复备份“%1”：%2").arg(name, error);
        return false;
    }
    return true;
}

std::optional<Backup> lastImport()
{
    // list() is newest first, so the first match is the newest import backup; the prefix matches
    // the one beforeImport writes.
    for (const Backup &b : list()) {
        if (b.what.startsWith(QStringLiteral("导入-")))
            return b;
    }
    return std::nullopt;
}

void setFreeSpaceProbe(FreeSpace probe)
{
    // An empty probe restores the default measurement, so the probe is never left unset.
    freeSpaceProbe() = probe ? std::move(probe)
                             : FreeSpace([](const QString &folder) { return QStorageInfo(folder).bytesAvailable(); });
}

} // namespace kvam::backups
