/*
 * Reads --all and --condition-file from the arguments and turns them into a CurrentSelection,
 * falling back to the file QueryConFile when neither is given.
 */
#include "cli/SelectionOption.h"

#include "app/untGlobal.h"

#include <QDir>
#include <QFileInfo>

namespace kvam::cli {

SelectionOption::SelectionOption(Arguments &args)
    : m_all(args.flag(QStringLiteral("--all"))), m_file(args.option(QStringLiteral("--condition-file")))
{
}

std::optional<CurrentSelection> SelectionOption::selection() const
{
    if (m_all)
        return CurrentSelection::everyRecord();
    const QString file = QFileInfo(m_file.value_or(QueryConFile)).absoluteFilePath();
    CurrentSelection selection = CurrentSelection::fromFile(file);
    // Only a missing condition file is reported here, with the remedy; any other fault is returned
    // inside the selection for the caller to handle.
    if (selection.fault() == CurrentSelection::Fault::NoCondition) {
        LogError(QStringLiteral("尚未选定查询条件（没有") + QDir::toNativeSeparators(file)
                     + QStringLiteral("）：加 --all 选定全部记录，或用 --condition-file F "
                                      "指定条件文件；在程序中点“查询定制”也会写下条件文件"),
                 selection.detail());
        return std::nullopt;
    }
    return selection;
}

} // namespace kvam::cli
