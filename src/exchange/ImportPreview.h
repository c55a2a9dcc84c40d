#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kvam {

struct FieldChange {
    QString column;
    QString caption;
    QString before; // as a clerk reads it: codes by their names
    QString after;
};

struct RecordChange {
    QString zjhm;
    QString name;
    QList<FieldChange> fields;
};

// What importing one package would do, found by merging it for real in a
// transaction that is then rolled back.
struct PackagePreview {
    QString file;
    // False when the package could not be merged at all; message says why.
    bool ok = false;
    bool stopped = false;
    QString message;
    int added = 0;
    int updated = 0; // changed + unchanged: the import's count of updated persons
    int changed = 0;
    int unchanged = 0;
    int refused = 0;
    QList<RecordChange> changes;
    // "number-name：why" per refused record, as the import log lists them.
    QStringList refusals;
};

} // namespace kvam
