#pragma once

#include "exchange/ImportPreview.h"

#include <QList>
#include <QString>

namespace kvam {

// The preview of an import as a workbook: a sheet 汇总 with each package's
// counts, a sheet 更新 with every changed field (old → new) and a sheet 未导入
// with every refused record and why. False and *error when it cannot be written.
bool savePreviewWorkbook(const QList<PackagePreview> &previews, const QString &path, QString *error = nullptr);

} // namespace kvam
