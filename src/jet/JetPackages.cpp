#include "jet/JetPackages.h"

#include "jet/DatabaseSignature.h"

namespace kvam {

PreparedPackage prepareJetPackage(const QString &file, JetPurpose purpose, TaskReporter *reporter)
{
    PreparedPackage prepared;
    if (!isJetKind(databaseFileKind(file)))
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
