/*
 * Builds the trigger's test by listing each applicant column except the review flags, as
 * OLD.column and as NEW.column.
 */
#include "server/EditedFields.h"

#include "data/Schema.h"

#include <QStringList>

namespace kvam::server_schema {

QString editedFieldsUnchanged()
{
    QStringList before, after;
    for (const QString &column : schema::applicantColumns()) {
        if (schema::reviewFlags().contains(column))
            continue;
        before << QStringLiteral("OLD.") + column;
        after << QStringLiteral("NEW.") + column;
    }
    // IS NOT DISTINCT FROM treats two NULLs as equal, so a column left NULL counts as unchanged.
    return QStringLiteral("ROW(%1) IS NOT DISTINCT FROM ROW(%2)")
        .arg(before.join(QLatin1Char(',')), after.join(QLatin1Char(',')));
}

} // namespace kvam::server_schema
