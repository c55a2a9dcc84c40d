/*
 * Prints change history as TSV in one of two forms. Given an identity number, it prints one row
 * per stored version: its number, time, source, action and changed column names, then a value for
 * each applicant column. Given --since, it prints one row per person changed since that date, with
 * the change count and the last change. Both forms read through one reading connection, which is
 * closed before any error is logged.
 */
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/ReadingDatabase.h"
#include "cli/TsvOutput.h"
#include "data/Schema.h"
#include "history/ApplicantHistory.h"

namespace kvam::cli {

namespace {

const QString connectionName = QStringLiteral("cli-history");

void printVersions(const history::ApplicantHistory &h)
{
    QStringList header{QStringLiteral("version"), QStringLiteral("changed_at"), QStringLiteral("source"),
                       QStringLiteral("action"), QStringLiteral("changed")};
    // The applicant columns follow the fixed headings, and each version's values are printed in
    // order under them.
    header += schema::applicantColumns();
    out(tsvLine(header));
    const QStringList &columns = schema::applicantColumns();
    for (qsizetype v = 0; v < h.versions().size(); ++v) {
        const history::Version &version = h.versions().at(v);
        QStringList changed;
        // changed holds indexes into applicantColumns, printed as names: indexes 0 and 2 give the
        // first and third names, joined by a comma.
        for (int c : version.changed)
            changed << columns.at(c);
        // Version numbers start at 1, and the current version's action carries " (current)".
        QStringList line{QString::number(v + 1), version.changedAt, version.source,
                         version.current ? version.action + QStringLiteral(" (current)") : version.action,
                         changed.join(QLatin1Char(','))};
        for (const QVariant &value : version.values) {
            // A photo by its size: the bytes do not belong in a table. No
            // photo stays empty, whatever type the driver gives NULL.
            if (value.typeId() == QMetaType::QByteArray && !value.isNull())
                line << QString::number(value.toByteArray().size());
            else
                line << tsvField(value);
        }
        out(tsvLine(line));
    }
}

int historyCommand(Arguments &args)
{
    const std::optional<QString> since = args.option(QStringLiteral("--since"));
    const QStringList rest = args.rest();
    // Only --since is parsed as a date; text not in yyyy-MM-dd form gives an invalid date, and
    // that counts as wrong usage.
    const QDate date = since ? QDate::fromString(*since, QStringLiteral("yyyy-MM-dd")) : QDate();
    // Exactly one form is allowed: --since with a valid date and no number, or one number without
    // --since.
    if (!args.unknownOptions().isEmpty() || (since && (!date.isValid() || !rest.isEmpty()))
        || (!since && rest.size() != 1)) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] history ZJHM | history --since YYYY-MM-DD\n"));
        return WrongUsage;
    }
    QString error;
    bool ok = false;
    {
        QSqlDatabase db = openReadingDatabase(connectionName, &error);
        if (db.isOpen() && since) {
            const QList<history::ChangedPerson> persons = history::changedSince(db, date, &error);
            // changedSince reports failure only through error, so an empty error means success.
            ok = error.isEmpty();
            if (ok) {
                out(tsvLine({QStringLiteral("z_zjhm"), QStringLiteral("z_xm"), QStringLiteral("changes"),
                             QStringLiteral("last_changed_at"), QStringLiteral("last_source"),
                             QStringLiteral("last_action")}));
                for (const history::ChangedPerson &p : persons)
                    out(tsvLine(
                        {p.zjhm, p.name, QString::number(p.changes), p.lastChangedAt, p.lastSource, p.lastAction}));
            }
        } else if (db.isOpen()) {
            history::ApplicantHistory h;
            // The number is trimmed for the lookup, but the hint below quotes it as typed.
            ok = h.load(db, rest.first().trimmed(), &error);
            if (ok && h.versions().isEmpty()) {
                err(QStringLiteral("提示: 没有证件号码为“%1”的记录或历史\n").arg(rest.first()));
                // No versions means the command fails; the error is cleared so the hint is not
                // logged again.
                ok = false;
                error.clear();
            } else if (ok) {
                printVersions(h);
            }
        }
    }
    // Closed outside the scope above, once db has been released.
    closeReadingDatabase(connectionName);
    // Only a failure that carries error text is logged.
    if (!ok && !error.isEmpty())
        LogError(QStringLiteral("无法读取修改历史"), error);
    return ok ? Done : Failed;
}

const Command command("history", "history ZJHM | history --since YYYY-MM-DD", historyCommand);

} // namespace

} // namespace kvam::cli
