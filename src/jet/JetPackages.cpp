/*
 * Decides by file signature what a package's database needs. An empty file is refused, and any
 * other non-Jet file passes untouched with ok true. A Jet file is converted in place by
 * convertJetFile, and its damaged records become "record：reason" lines for the import log.
 */
#include "jet/JetPackages.h"

#include "jet/DatabaseSignature.h"

namespace kvam {

PreparedPackage prepareJetPackage(const QString &file, JetPurpose purpose, TaskReporter *reporter)
{
    PreparedPackage prepared;
    const DatabaseFileKind kind = databaseFileKind(file);
    if (kind == DatabaseFileKind::Empty) {
        // SQLite would take an empty file for an empty database.
        prepared.ok = false;
        prepared.message = QStringLiteral("是空文件，不是有效的数据文件");
        return prepared;
    }
    if (!isJetKind(kind))
        return prepared;
    const JetConversion conversion = convertJetFile(file, file, purpose, reporter);
    prepared.ok = conversion.ok;
    prepared.converted = conversion.ok;
    prepared.message = conversion.message;
    prepared.detail = conversion.detail;
    for (const JetRecordIssue &issue : conversion.damaged)
        prepared.damagedLines << issue.record + QStringLiteral("：") + issue.reason;
    return prepared;
}

} // namespace kvam
