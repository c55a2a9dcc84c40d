#pragma once

#include "exchange/ExportJob.h"
#include "exchange/ImportJob.h"
#include "platform/Ui.h"

#include <QList>

namespace kvam {

struct ImportedPackage {
    QString file;
    ImportOutcome outcome;
};

// Imports the packages one after another, in the order given, each by its
// own TImportThread through the installed task runner; ContinueFlag is 1 as
// each starts, so a stop ends only its own package. First backs the database
// up (data/backup/); when that fails nothing is imported and the one outcome
// returned says why.
QList<ImportedPackage> importPackages(const QStringList &files);

// Previews the packages one after another (nothing is written, no backup),
// each on a worker through the installed task runner.
QList<PackagePreview> previewPackages(const QStringList &files, const ImportOptions &options);
// "新增2名，更新3名（有变化1名，无变化2名），未能导入1名", or why there is no preview.
QString previewSummary(const PackagePreview &preview);

// The message that ends a run: the system's success text only when every
// step succeeded, otherwise one message that names what did not.
struct ClosingMessage {
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::Warning;
};
// notStarted: packages left out because the user stopped the run.
ClosingMessage importClosingMessage(const QList<ImportedPackage> &packages, int notStarted = 0);
ClosingMessage exportClosingMessage(const ExportOutcome &outcome);

void show(const ClosingMessage &message);

} // namespace kvam
