#pragma once

#include "exchange/ImportPreview.h"

#include <QDialog>

class QTableWidget;

namespace kvam {

// "导入预览": per package what the import would add, update (and whether it
// changes anything), refuse; every field it would change, old → new; why a
// record would be refused. Savable as a workbook.
class ImportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ImportPreviewDialog(QList<PackagePreview> previews, QWidget *parent = nullptr);

    QTableWidget *summary() const { return m_summary; }
    QTableWidget *changes() const { return m_changes; }
    QTableWidget *refusals() const { return m_refusals; }

private:
    void save();

    QList<PackagePreview> m_previews;
    QTableWidget *m_summary = nullptr;
    QTableWidget *m_changes = nullptr;
    QTableWidget *m_refusals = nullptr;
};

} // namespace kvam
