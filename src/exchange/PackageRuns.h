#pragma once

#include "exchange/ExportJob.h"
#include "exchange/ImportJob.h"
#include "platform/Ui.h"

#include <QList>

#include <functional>

namespace kvam {

struct ImportedPackage {
    QString file;
    ImportOutcome outcome;
};

// Imports the packages one after another, in the order given, each by its
// own TImportThread through the installed task runner; ContinueFlag is 1 as
// each starts, so a stop ends only its own package. afterEach is called as
// each package ends, before the next starts: the caller reports its failure
// there, so the clerk learns of it as the package ends. First backs the
// database up (data/backup/), asking through the worker's reporter before it
// deletes an old copy to make room; when that fails nothing is imported and
// the one outcome returned (and given to afterEach) says why. Into the server
// of importServer(), the copy is the server's pg_dump; without pg_dump none
// is made and importNote() says why.
QList<ImportedPackage> importPackages(const QStringList &files,
                                      const std::function<void(const ImportedPackage &)> &afterEach = {});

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

} // namespace kvam
