/*
 * Unpacks one data package, merges its applicant records into the import target, and records the
 * results, either for real or as a preview that is rolled back. importPackage and previewPackage
 * both clear unfinished files and extract the package database into the working copy, then call
 * merge. merge converts the Jet file, opens a PackageSource and feeds each record to a
 * RecordMerger. ImportLog keeps the counters and log lines; records wait in its pending lists
 * until the merger commits, so the counts only cover saved rows. In a preview, PreviewMerger holds
 * one transaction, and collectChanges reads the history entries it wrote before the rollback.
 */
#include "exchange/ImportJob.h"

#include "app/BackgroundTask.h"
#include "app/untGlobal.h"
#include "data/Schema.h"
#include "exchange/ApplicantMerger.h"
#include "exchange/ExportJob.h"
#include "exchange/PackageArchive.h"
#include "exchange/PackageSource.h"
#include "exchange/SqliteStatement.h"
#include "exchange/UnfinishedFiles.h"
#include "history/ChangeSource.h"
#include "history/FieldText.h"
#include "history/HistorySchema.h"
#include "jet/JetPackages.h"
#include "platform/Ui.h"
#include "platform/VisibleText.h"
#include "server/ServerImportTarget.h"
#include "server/ServerMerger.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

#include <sqlite3.h>

namespace kvam {

namespace {

// One package's log, counters and lists. Records merged since the last
// commit wait in the pending lists: only a commit makes them updated or added.
class ImportLog {
public:
    // Emptying lines here gives each package's log a fresh start, even though importPackage passes
    // the shared ImportLogLines.
    ImportLog(ImportOutcome &outcome, QStringList &lines) : m_outcome(outcome), m_lines(lines) { m_lines.clear(); }

    void add(const QString &line) { m_lines << line; }
    void fail(const QString &reason, const QString &errorText)
    {
        // Only the first failure sets message and errorText, so message names the earliest cause.
        // Every failure, first or later, still adds its own log line.
        if (m_outcome.message.isEmpty()) {
            m_outcome.message = QStringLiteral("导入信息时出错：") + reason;
            m_outcome.errorText = errorText;
        }
        m_lines << QStringLiteral("导入信息时出错：") + reason;
    }

    void pendingUpdate(const QString &entry) { m_pendingUpdated << entry; }
    void pendingAdd(const QString &entry) { m_pendingAdded << entry; }
    // Taken by a merger that learns whether it updated or added at commit.
    void pendingQueued(const QString &entry) { m_pendingQueued << entry; }
    // A merged record whose identity card number has a wrong check character
    // or birth date: taken, and listed apart.
    void pendingFaultyNumber(const QString &entry) { m_pendingFaulty << entry; }
    // A refused record's entry, with the reason when there is one; a value
    // far beyond its bound is shown cut.
    void refuse(const QString &entry, const QString &reason = {})
    {
        // An entry longer than 100 characters keeps its first 100 plus an ellipsis, so a
        // 250-character entry is shown as 101 characters.
        constexpr qsizetype shown = 100;
        QString line = entry.size() > shown ? entry.left(shown) + QStringLiteral("…") : entry;
        if (!reason.isEmpty())
            line += QStringLiteral("：") + reason;
        m_refused << line;
        // Every refusal raises failed, including the pending entries that lost() turns into
        // refusals.
        ++m_outcome.failed;
    }
    // outcomes: those of the queued records, in their order.
    void committed(const QList<RecordMerger::Result> &outcomes = {})
    {
        // Queued entries are matched to outcomes by position. An entry with no outcome at its
        // index, or with any result but Added, counts as updated. For example, three queued
        // entries with outcomes [Added, Updated] give one added and two updated.
        for (qsizetype i = 0; i < m_pendingQueued.size(); ++i) {
            const bool added = i < outcomes.size() && outcomes.at(i) == RecordMerger::Result::Added;
            (added ? m_pendingAdded : m_pendingUpdated) << m_pendingQueued.at(i);
        }
        m_pendingQueued.clear();
        m_updated += m_pendingUpdated;
        m_added += m_pendingAdded;
        // Faulty entries reach m_faulty only at a commit; lost() drops them, so a record from a
        // lost transaction is never listed as imported with a faulty number.
        m_faulty += m_pendingFaulty;
        m_pendingFaulty.clear();
        // The counters grow only after the queued entries have been split into the added and
        // updated lists above.
        m_outcome.updated += static_cast<int>(m_pendingUpdated.size());
        m_outcome.added += static_cast<int>(m_pendingAdded.size());
        m_pendingUpdated.clear();
        m_pendingAdded.clear();
    }
    // The database dropped the records of the open transaction.
    void lost()
    {
        // Every pending entry, queued ones included, becomes a refusal with the save-failure
        // reason and raises failed by one. The faulty list only repeats entries already in these
        // lists, so it is just cleared.
        for (const QString &entry : m_pendingUpdated + m_pendingAdded + m_pendingQueued)
            refuse(entry, QStringLiteral("未能保存到数据库"));
        m_pendingQueued.clear();
        m_pendingUpdated.clear();
        m_pendingAdded.clear();
        m_pendingFaulty.clear();
    }

    const QStringList &refused() const { return m_refused; }

    // Appends the count lines to outcome.summary and to the log, then each detail list under its
    // heading, skipping any section whose count is zero. merge calls it once per package; a second
    // call would repeat everything.
    void summarize()
    {
        QStringList &summary = m_outcome.summary;
        if (m_outcome.failed > 0)
            summary << QStringLiteral("未能正确导入人员%1名.").arg(m_outcome.failed);
        if (m_outcome.updated > 0)
            summary << QStringLiteral("共更新人员%1名.").arg(m_outcome.updated);
        if (m_outcome.added > 0)
            summary << QStringLiteral("共新增人员%1名.").arg(m_outcome.added);
        m_lines += summary;
        if (m_outcome.failed > 0)
            m_lines << QStringLiteral("未导入人员信息如下：") << m_refused;
        if (m_outcome.updated > 0)
            m_lines << QStringLiteral("更新人员信息如下：") << m_updated;
        if (m_outcome.added > 0)
            m_lines << QStringLiteral("新增人员信息如下：") << m_added;
        if (!m_faulty.isEmpty())
            m_lines << QStringLiteral("身份证号码校验码或出生日期有误的人员如下（已导入，请核对）：") << m_faulty;
    }

private:
    ImportOutcome &m_outcome;
    QStringList &m_lines;
    QStringList m_pendingUpdated, m_pendingAdded, m_pendingQueued, m_pendingFaulty;
    QStringList m_refused, m_updated, m_added, m_faulty;
};

// Builds the tail of a message that follows the "文件[name]" prefix; None gives an empty text. Only
// computed column names pass through visibleText; missing column names are joined as they are.
QString sourceFailureText(PackageSource::Failure failure, const PackageSource &source)
{
    switch (failure) {
    case PackageSource::Failure::None:
        return {};
    case PackageSource::Failure::NotDatabase:
        return QStringLiteral("中的kvam.mdb不是有效的数据文件");
    case PackageSource::Failure::NoApplicantTable:
        return QStringLiteral("中的数据文件没有个人基本信息表grjbxx00");
    case PackageSource::Failure::MissingColumns:
        return QStringLiteral("中的个人基本信息表缺少字段") + source.faultyColumns().join(QStringLiteral("、"));
    case PackageSource::Failure::ComputedColumns:
        return QStringLiteral("中的个人基本信息表含有计算字段")
               + visibleText(source.faultyColumns().join(QStringLiteral("、")));
    case PackageSource::Failure::ReadFailed:
        return QStringLiteral("中的个人基本信息无法读取");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

// Before the rollback of a preview: the changes its merge made, from the
// history entries that ours (a condition on the entries' alias %1) says the
// preview wrote. False with *error when they cannot be read.
bool collectChanges(QSqlDatabase db, const QString &ours, PackagePreview &preview, QString *error)
{
    // Without captions or code names the changes still show, by column and code.
    history::FieldText text;
    text.load(db);
    // A value that a package blanks must show as blanked.
    auto shown = [&text](const QString &column, const QVariant &value) {
        const QString t = text.display(column, value);
        return t.isEmpty() ? QStringLiteral("（空）") : t;
    };
    const QStringList &columns = schema::applicantColumns();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Per person, the values before the package's first change to it and now.
    const QString history = QLatin1String(history::HistoryTable);
    // For each person, picks the lowest-id history entry that the preview wrote (ours with alias w
    // in the subquery), but only when that entry is an update (ours with alias h). It then joins
    // the person's current row: h. columns hold the values before, g. columns the values now. A
    // person whose first entry from the preview is not an update, such as one the preview added,
    // does not appear.
    if (!q.exec(QStringLiteral("SELECT h.person, %1, %2 FROM %3 AS h JOIN grjbxx00 AS g ON g.z_zjhm = h.person "
                               "WHERE h.id = (SELECT min(w.id) FROM %3 AS w WHERE w.person = h.person AND %4) "
                               "AND h.action = 'update' AND %5 ORDER BY h.id")
                    .arg(QStringLiteral("h.") + columns.join(QStringLiteral(",h.")),
                         QStringLiteral("g.") + columns.join(QStringLiteral(",g.")), history,
                         ours.arg(QLatin1Char('w')), ours.arg(QLatin1Char('h'))))) {
        *error = q.lastError().text();
        return false;
    }
    // Row layout: index 0 is the person, 1..count are the history values, count+1..2·count are the
    // current values. The name is taken from the current z_xm.
    const int count = static_cast<int>(columns.size());
    // Computed once per process. If a photo column is absent, indexOf gives -1 and the photo rule
    // never matches.
    static const int personal = static_cast<int>(columns.indexOf(QStringLiteral("z_grzp")));
    static const int certificate = static_cast<int>(columns.indexOf(QStringLiteral("z_zjzp")));
    while (q.next()) {
        RecordChange change{q.value(0).toString(),
                            q.value(1 + count + columns.indexOf(QStringLiteral("z_xm"))).toString().trimmed(),
                            {}};
        for (int c = 0; c < count; ++c) {
            const QVariant before = q.value(1 + c);
            const QVariant after = q.value(1 + count + c);
            // A photo the change kept is not in the entry.
            if ((c == personal || c == certificate) && before.isNull() && !after.isNull())
                continue;
            // Two nulls count as equal. A null against a non-null value always counts as a change,
            // even when the two QVariants would compare equal.
            if (before.isNull() == after.isNull() && before == after)
                continue;
            change.fields << FieldChange{columns.at(c), text.caption(columns.at(c)), shown(columns.at(c), before),
                                         shown(columns.at(c), after)};
        }
        // A person with no shown difference is left out, and previewPackage then counts that
        // person as unchanged.
        if (!change.fields.isEmpty())
            preview.changes << change;
    }
    // An error while stepping fails the whole collection, though preview.changes may already hold
    // the rows read before it.
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

// The merger of a preview: the import's own, for the file or the server,
// holding every record in one transaction that is rolled back at the end.
class PreviewMerger {
public:
    // Chooses the target by the same test as importMerger, so exactly one of m_file and m_server
    // is set.
    PreviewMerger()
    {
        if (const std::optional<ServerConfig> server = importServer())
            m_server = std::make_unique<ServerMerger>(*server);
        else
            m_file = std::make_unique<ApplicantMerger>(DataSourceOf(ConnectionString));
    }

    RecordMerger &merger() { return m_file ? static_cast<RecordMerger &>(*m_file) : *m_server; }
    void hold() { m_file ? m_file->setHoldTransaction(true) : m_server->setHoldTransaction(true); }

    // Before the first record: notes where the preview's history entries begin.
    void start()
    {
        // Only the file needs a start mark; on the server, the preview's entries are found by
        // their transaction instead.
        if (!m_file)
            return;
        // Takes the next id after the current maximum, or 1 when the table is empty. If the step
        // yields no row, m_firstEntry stays 0 and every entry matches "id >= 0".
        SqliteStatement last(m_file->handle(),
                             QStringLiteral("SELECT coalesce(max(id), 0) + 1 FROM %1").arg(history::HistoryTable));
        if (last.step() == SQLITE_ROW)
            m_firstEntry = last.integer(0);
    }

    bool collect(PackagePreview &preview, QString *error)
    {
        // The file has one writer; on the server others write beside the
        // preview, whose own entries are those of its transaction.
        if (m_file)
            return collectChanges(QSqlDatabase::database(QStringLiteral("kvam-import-main"), false),
                                  QStringLiteral("%1.id >= ") + QString::number(m_firstEntry), preview, error);
        return collectChanges(QSqlDatabase::database(m_server->connectionName(), false),
                              QStringLiteral("%1.xmin = pg_current_xact_id()::xid"), preview, error);
    }

    void rollBack() { m_file ? m_file->rollBack() : m_server->rollBack(); }

private:
    std::unique_ptr<ApplicantMerger> m_file;
    std::unique_ptr<ServerMerger> m_server;
    qint64 m_firstEntry = 0;
};

// The one place that chooses where an import writes: the server chosen for
// imports, or the database file.
std::unique_ptr<RecordMerger> importMerger()
{
    if (const std::optional<ServerConfig> server = importServer())
        return std::make_unique<ServerMerger>(*server);
    return std::make_unique<ApplicantMerger>(DataSourceOf(ConnectionString));
}

// Steps 5 and 6: connect, walk the source, merge. Returns when the package
// is done, stopped or failed; the log says which. preview: the changes go
// there instead, and nothing stays.
void merge(const QString &packageFile, const QString &name, const ImportOptions &options, TaskReporter &reporter,
           ImportOutcome &outcome, ImportLog &log, PackagePreview *preview = nullptr)
{
    const QString package = QStringLiteral("文件[") + name + QLatin1Char(']');
    log.add(QStringLiteral("关闭数据文件成功！"));
    // In a preview, previewing owns the merger and importing stays null; in an import it is the
    // other way round. The merger reference points into whichever of the two exists for this call.
    std::unique_ptr<PreviewMerger> previewing = preview ? std::make_unique<PreviewMerger>() : nullptr;
    std::unique_ptr<RecordMerger> importing = preview ? nullptr : importMerger();
    RecordMerger &merger = preview ? previewing->merger() : *importing;
    // This and the other early returns skip summarize and the final commit, so the log keeps only
    // the lines written up to the failure.
    if (!merger.open()) {
        log.fail(QStringLiteral("链接数据库失败：") + merger.error(), merger.error());
        return;
    }
    merger.setChangeSource(history::importSource(name));
    if (preview)
        previewing->hold();
    // A package of the Windows edition holds a Jet file: converted here, checked whole.
    const PreparedPackage prepared = prepareJetPackage(workingCopyFile(), JetPurpose::DataPackage, &reporter);
    if (!prepared.ok) {
        log.fail(package + QStringLiteral("中的kvam.mdb") + prepared.message, prepared.detail);
        for (const QString &line : prepared.damagedLines)
            log.add(QStringLiteral("已损坏的记录：") + line);
        return;
    }
    PackageSource source;
    // With importRejected set, every source record is read and not only those that passed review.
    const PackageSource::Failure opened = source.open(workingCopyFile(), options.importRejected);
    if (opened != PackageSource::Failure::None) {
        log.fail(package + sourceFailureText(opened, source),
                 source.error().isEmpty() ? source.faultyColumns().join(QLatin1Char(',')) : source.error());
        return;
    }
    log.add(QStringLiteral("连接个人基本信息源数据文件成功！"));
    if (!merger.prepare(options.updateStatus, source.hasZkbz())) {
        log.fail(QStringLiteral("无法打开个人基本信息表"), merger.error());
        return;
    }
    log.add(QStringLiteral("打开个人基本信息数据文件成功！"));
    if (preview)
        previewing->start();

    // The template keeps %1 for the row number, filled in at each step; for example
    // "…导入3/10条个人信息;".
    const QString progress = QStringLiteral("正在从文件") + visibleText(packageFile) + QStringLiteral("中导入%1/")
                             + QString::number(source.count()) + QStringLiteral("条个人信息;");
    int row = 0;
    bool saved = true;
    while (source.next()) {
        // When the user answers No, the flag is set back to 1 and the loop goes on. A Yes breaks
        // out, and the final commit below still keeps what was merged.
        if (ContinueFlag.load() != 1) {
            if (reporter.ask(QStringLiteral("是否确认要退出程序"), QStringLiteral("选择"), MsgIcon::Question,
                             MsgButtons::YesNo)
                == MsgAnswer::Yes) {
                outcome.stopped = true;
                break;
            }
            ContinueFlag = 1;
        }
        reporter.setStatus(progress.arg(++row));
        // A record the source flags as faulty is refused here and never reaches the merger.
        if (!source.problem().isEmpty()) {
            log.refuse(source.entry(), source.problem());
            continue;
        }
        const RecordMerger::Result result = merger.merge(source);
        const bool taken = result == RecordMerger::Result::Updated || result == RecordMerger::Result::Added
                           || result == RecordMerger::Result::Queued;
        // A faulty number is listed in addition to, not instead of, the updated, added or queued
        // list.
        if (taken && merger.numberFaulty())
            log.pendingFaultyNumber(source.entry());
        switch (result) {
        case RecordMerger::Result::Updated:
            log.pendingUpdate(source.entry());
            break;
        case RecordMerger::Result::Added:
            log.pendingAdd(source.entry());
            break;
        case RecordMerger::Result::Queued:
            log.pendingQueued(source.entry());
            break;
        case RecordMerger::Result::Refused:
            log.refuse(source.entry(), merger.error());
            break;
        case RecordMerger::Result::DatabaseFailed:
            log.refuse(source.entry(), QStringLiteral("未能保存到数据库"));
            saved = false;
            break;
        }
        // A database failure, a lost transaction or a failed intermediate commit ends the loop.
        // saved then stays false, so the end takes the lost() path.
        if (!saved || merger.transactionLost() || !merger.commitIfFull()) {
            saved = false;
            break;
        }
        // No pending records means the merger has just committed a batch, so the pending log lists
        // can be made final.
        if (merger.pending() == 0)
            log.committed(merger.takeOutcomes());
    }
    // source.next() also returns false on a read error; this tells that case apart from a normal
    // end.
    const bool readFailed = source.failed();
    // The final commit also runs after a user stop. In a preview, collect reads the changes before
    // rollBack undoes them.
    if (saved && merger.commit()) {
        log.committed(merger.takeOutcomes());
        QString error;
        if (preview && !previewing->collect(*preview, &error))
            log.fail(package + QStringLiteral("中的人员信息变化无法读取"), error);
    } else {
        log.lost();
        log.fail(package + QStringLiteral("中的人员信息未能保存到数据库：") + merger.error(), merger.error());
    }
    if (readFailed)
        log.fail(package + QStringLiteral("中的个人基本信息读取出错"), source.error());
    // The rollback runs on every path that gets this far. Refusals are copied before summarize,
    // which does not change them.
    if (preview) {
        previewing->rollBack();
        preview->refusals = log.refused();
    }
    log.summarize();
}

} // namespace

PackagePreview previewPackage(const QString &packageFile, const ImportOptions &options, TaskReporter &reporter)
{
    PackagePreview preview;
    preview.file = packageFile;
    ImportOutcome outcome;
    QStringList lines;
    ImportLog log(outcome, lines);
    const QString name = visibleText(QFileInfo(packageFile).fileName());
    // If removeDatabaseFile fails, the result is reported as WriteFailed with no detail.
    removeUnfinishedFiles();
    const QString copy = workingCopyFile();
    QString detail;
    const UnpackFailure unpacked =
        removeDatabaseFile(copy) ? extractPackageDatabase(packageFile, copy, &detail) : UnpackFailure::WriteFailed;
    if (unpacked != UnpackFailure::None)
        log.fail(QStringLiteral("文件[") + name + QLatin1Char(']') + unpackFailureText(unpacked), detail);
    else
        merge(packageFile, name, options, reporter, outcome, log, &preview);
    // ok is true whenever no failure set a message; a stop alone leaves ok true.
    preview.ok = outcome.message.isEmpty();
    preview.stopped = outcome.stopped;
    preview.message = outcome.message;
    preview.added = outcome.added;
    preview.updated = outcome.updated;
    preview.refused = outcome.failed;
    preview.changed = static_cast<int>(preview.changes.size());
    // Updated persons without a shown change; for example 10 updated and 7 changed give 3
    // unchanged.
    preview.unchanged = preview.updated - preview.changed;
    return preview;
}

ImportOutcome importPackage(const QString &packageFile, const ImportOptions &options, TaskReporter &reporter)
{
    ImportOutcome outcome;
    ImportLog log(outcome, ImportLogLines);
    // The note comes from the backup made before the import and is logged only when the target is
    // a server.
    if (importServer() && !importNote().isEmpty())
        log.add(importNote());
    // The name stands in messages and log lines: written visibly.
    const QString name = visibleText(QFileInfo(packageFile).fileName());

    removeUnfinishedFiles();
    const QString copy = workingCopyFile();
    QString detail;
    const UnpackFailure unpacked =
        removeDatabaseFile(copy) ? extractPackageDatabase(packageFile, copy, &detail) : UnpackFailure::WriteFailed;
    if (unpacked != UnpackFailure::None) {
        log.fail(QStringLiteral("文件[") + name + QLatin1Char(']') + unpackFailureText(unpacked), detail);
    } else {
        log.add(QStringLiteral("解压缩文件") + visibleText(packageFile) + QStringLiteral("成功"));
        merge(packageFile, name, options, reporter, outcome, log);
    }

    QString error;
    // The log is written even when unpacking failed. Its name comes from the raw file name, not
    // the visibleText form.
    outcome.logFile = WriteImportLog(QFileInfo(packageFile).fileName(), ImportLogLines, &error);
    // A failure to write the log becomes the message only when no earlier failure set one.
    if (outcome.logFile.isEmpty() && outcome.message.isEmpty()) {
        outcome.message = QStringLiteral("导入信息时出错：文件[") + name + QStringLiteral("]的导入日志无法写入log目录");
        outcome.errorText = error;
    }
    outcome.ok = outcome.message.isEmpty();
    return outcome;
}

} // namespace kvam
