/*
 * Builds the lookups that turn grjbxx00 values into clerk-readable text. load fills column
 * captions and, for each code table, names by code; caption and display then read those maps
 * without further queries.
 */
#include "history/FieldText.h"

#include "data/CodedColumns.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam::history {

bool FieldText::load(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    auto failed = [&] {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    if (!q.exec(QStringLiteral("SELECT trim(z_fieldname), trim(z_displayname) FROM TABLEFIELD_NAME "
                               "WHERE lower(trim(z_tablename)) = 'grjbxx00'")))
        return failed();
    while (q.next())
        m_captions.insert(q.value(0).toString().toLower(), q.value(1).toString());
    for (const QString &table : codeTablesOfColumns()) {
        if (!q.exec(QStringLiteral("SELECT trim(z_bm), trim(z_mc) FROM %1").arg(table)))
            return failed();
        // Creates an entry even for an empty code table.
        QHash<QString, QString> &names = m_names[table];
        while (q.next()) {
            // When a code appears more than once, the first name read wins.
            if (!names.contains(q.value(0).toString()))
                names.insert(q.value(0).toString(), q.value(1).toString());
        }
    }
    return true;
}

QString FieldText::caption(const QString &column) const
{
    const QString caption = m_captions.value(column.toLower());
    return caption.isEmpty() ? column : caption;
}

QString FieldText::display(const QString &column, const QVariant &value) const
{
    if (value.isNull())
        return {};
    // A byte array is shown by its size rather than its content; an empty one gets the no-photo
    // text.
    if (value.typeId() == QMetaType::QByteArray) {
        const qsizetype size = value.toByteArray().size();
        return size == 0 ? QStringLiteral("无") : QStringLiteral("照片（%1字节）").arg(size);
    }
    const QString text = value.toString();
    const QString table = QLatin1String(codeTableOf(column.toStdString()));
    if (table.isEmpty() || text.isEmpty())
        return text;
    // Codes are trimmed before lookup. A known code "1" shows as its name followed by "（1）", and
    // an unknown code shows as stored.
    const QString name = m_names.value(table).value(text.trimmed());
    return name.isEmpty() ? text : QStringLiteral("%1（%2）").arg(name, text);
}

} // namespace kvam::history
