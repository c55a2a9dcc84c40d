/*
 * Writes the import previews into an xlsx workbook with three sheets: the counts of each package,
 * each changed field, and each refused record. Every cell, width, sheet and save call goes through
 * one ok flag, so after the first failure nothing more is written, saveAs is skipped and the
 * book's error text is returned.
 */
#include "exchange/PreviewWorkbook.h"

#include "reports/office/XlsxWorkbook.h"

#include <QFileInfo>

namespace kvam {

bool savePreviewWorkbook(const QList<PackagePreview> &previews, const QString &path, QString *error)
{
    XlsxWorkbook book(QStringLiteral("汇总"));
    bool ok = book.isOpen();
    // String values get the text format "@" before they are written, so a spreadsheet keeps values
    // such as identity numbers as text. Columns count from 1.
    auto row = [&](int r, const QVariantList &values) {
        for (int c = 0; ok && c < values.size(); ++c) {
            if (values.at(c).typeId() == QMetaType::QString)
                ok = book.setNumberFormat(r, c + 1, QStringLiteral("@"));
            ok = ok && book.setValue(r, c + 1, values.at(c));
        }
    };
    // Writes the captions as row 1, sets the column widths and freezes that row.
    auto heading = [&](const QStringList &captions, const QList<double> &widths) {
        QVariantList values;
        for (const QString &c : captions)
            values << c;
        row(1, values);
        for (int c = 0; ok && c < widths.size(); ++c)
            ok = book.setColumnWidth(c + 1, widths.at(c));
        ok = ok && book.freezeRows(1);
    };
    heading({QStringLiteral("数据包"), QStringLiteral("新增"), QStringLiteral("更新"), QStringLiteral("其中有变化"),
             QStringLiteral("其中无变化"), QStringLiteral("未能导入"), QStringLiteral("说明")},
            {30, 8, 8, 10, 10, 10, 50});
    // Data rows start below the heading, one row for each package.
    int r = 2;
    for (const PackagePreview &p : previews) {
        row(r++, {QFileInfo(p.file).fileName(), p.added, p.updated, p.changed, p.unchanged, p.refused,
                  p.ok ? (p.stopped ? QStringLiteral("预览已中止") : QString()) : p.message});
    }
    ok = ok && book.addWorksheet(QStringLiteral("更新"));
    heading({QStringLiteral("数据包"), QStringLiteral("证件号码"), QStringLiteral("姓名"), QStringLiteral("字段"),
             QStringLiteral("原值"), QStringLiteral("新值")},
            {20, 22, 10, 16, 30, 30});
    r = 2;
    for (const PackagePreview &p : previews) {
        for (const RecordChange &change : p.changes) {
            // One row for each changed field, so a record with three changed fields takes three
            // rows.
            for (const FieldChange &f : change.fields)
                row(r++, {QFileInfo(p.file).fileName(), change.zjhm, change.name, f.caption, f.before, f.after});
        }
    }
    ok = ok && book.addWorksheet(QStringLiteral("未导入"));
    heading({QStringLiteral("数据包"), QStringLiteral("人员及原因")}, {20, 80});
    r = 2;
    for (const PackagePreview &p : previews) {
        for (const QString &refusal : p.refusals)
            row(r++, {QFileInfo(p.file).fileName(), refusal});
    }
    ok = ok && book.saveAs(path);
    // The error text is given only on failure, and only when the caller passed somewhere to put
    // it.
    if (!ok && error)
        *error = book.errorString();
    return ok;
}

} // namespace kvam
