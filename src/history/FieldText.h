#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace kvam::history {

// The fields of grjbxx00 as a clerk reads them: captions from
// TABLEFIELD_NAME, codes by their names from the code tables.
class FieldText {
public:
    // Reads the captions and the code names of db; false and *error when a
    // table cannot be read.
    bool load(const QSqlDatabase &db, QString *error = nullptr);

    QString caption(const QString &column) const;
    // "男（1）" for a code, the size for a photo, the text otherwise.
    QString display(const QString &column, const QVariant &value) const;

private:
    QHash<QString, QString> m_captions;
    // Per code table, its names by code.
    QHash<QString, QHash<QString, QString>> m_names;
};

} // namespace kvam::history
