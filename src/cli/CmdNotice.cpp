/*
 * Implements the "notice" command, which builds a notices document for one work unit. notice
 * parses the options, loads the code cache, and looks up and confirms the unit through
 * UnitCodeEntry. It then collects the offered child units, levels and series, and narrows each of
 * them with its comma-separated list through tick. The resulting selection is passed to
 * buildNotices. Each list defaults to "all", which keeps every offered entry.
 */
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/ProgramData.h"
#include "data/CodeCache.h"
#include "edit/UnitCodeEntry.h"
#include "platform/Ui.h"
#include "reports/Notices.h"

#include <QFileInfo>

namespace kvam::cli {

namespace {

const char *const usageText = "notice --unit CODE [--units LIST] [--series LIST] [--levels LIST] OUT.docx";

// Prints the reason if there is one, then the usage with the LIST explanation, and returns
// WrongUsage so callers can return its result directly.
int usageError(const QString &why = {})
{
    if (!why.isEmpty())
        err(QStringLiteral("kvam-cli: %1\n").arg(why));
    err(QStringLiteral("usage: kvam-cli [--dir DIR] %1\n"
                       "  LIST: codes separated by commas, or all (the default)\n")
            .arg(QString::fromUtf8(usageText)));
    return WrongUsage;
}

// The entries of offered whose codes list names, in the order offered; every
// code must be offered.
std::optional<QList<NoticeItem>> tick(const QList<NoticeItem> &offered, const QString &list, const QString &what,
                                      QString *error)
{
    if (list == QLatin1String("all"))
        return offered;
    // Empty items are skipped, so "a,,b" names two codes, and an empty list passes the check and
    // ticks nothing.
    const QStringList codes = list.split(u',', Qt::SkipEmptyParts);
    for (const QString &code : codes) {
        if (std::none_of(offered.begin(), offered.end(), [&](const NoticeItem &i) { return i.code == code; })) {
            *error = QStringLiteral("%1 is not one of the %2 offered").arg(code, what);
            return std::nullopt;
        }
    }
    QList<NoticeItem> ticked;
    // The result keeps offered's order rather than the list's, and a code given twice still yields
    // its entry once: with A,B offered, "B,A,B" gives A,B.
    for (const NoticeItem &item : offered) {
        if (codes.contains(item.code))
            ticked << item;
    }
    return ticked;
}

int notice(Arguments &args)
{
    const std::optional<QString> unit = args.option(QStringLiteral("--unit"));
    const QString units = args.option(QStringLiteral("--units")).value_or(QStringLiteral("all"));
    const QString series = args.option(QStringLiteral("--series")).value_or(QStringLiteral("all"));
    const QString levels = args.option(QStringLiteral("--levels")).value_or(QStringLiteral("all"));
    const QStringList rest = args.rest();
    if (!unit || rest.size() != 1 || !args.unknownOptions().isEmpty())
        return usageError();
    if (!loadCodeCache())
        return Failed;

    UnitCodeEntry entry(UnitEntryForm::Notice);
    if (entry.submit(*unit).lookup == UnitCodeEntry::Lookup::NotFound) {
        showMessage(UnitCodeEntry::notFoundMessage(), QStringLiteral("错误"), MsgIcon::Error);
        return Failed;
    }
    // ChildUnitCodes, ChildUnitNames and EnteredUnitLevel are read only after confirm has been
    // called for the unit.
    entry.confirm(*unit);

    QList<NoticeItem> offeredUnits, offeredLevels, offeredSeries;
    // Names are taken with value(i), so a unit without a matching name gets an empty name instead
    // of an out-of-range access.
    for (qsizetype i = 0; i < entry.ChildUnitCodes.size(); ++i)
        offeredUnits << NoticeItem{entry.ChildUnitCodes.at(i), entry.ChildUnitNames.value(i)};
    for (const TCodeStructure &level : codeSBJB)
        offeredLevels << NoticeItem{level.bm, level.mc};
    // Only entries whose dj is 1 are offered as series.
    for (const TCodeStructure &s : codeZYJSXL) {
        if (s.dj == 1)
            offeredSeries << NoticeItem{s.bm, s.mc};
    }

    QString error;
    NoticeSelection selection;
    selection.unitLevel = entry.EnteredUnitLevel;
    // Each tick runs only when the one before it succeeded. This way error holds the first
    // failure, and a single check of tickedLevels covers all three lists.
    const auto tickedUnits = tick(offeredUnits, units, QStringLiteral("units"), &error);
    const auto tickedSeries =
        tickedUnits ? tick(offeredSeries, series, QStringLiteral("series"), &error) : std::nullopt;
    const auto tickedLevels =
        tickedSeries ? tick(offeredLevels, levels, QStringLiteral("levels"), &error) : std::nullopt;
    if (!tickedLevels)
        return usageError(error);
    selection.units = *tickedUnits;
    selection.series = *tickedSeries;
    selection.levels = *tickedLevels;
    const ReportOutcome outcome = buildNotices(selection, QFileInfo(rest.first()).absoluteFilePath());
    LogError(outcome.failures);
    // The outcome's failures are logged whatever the end; only ReportEnd::Failed gives a failing
    // exit code.
    return outcome.end == ReportEnd::Failed ? Failed : Done;
}

const Command command("notice", usageText, notice);

} // namespace

} // namespace kvam::cli
