/*
 * Converts query results to and from the tab-separated table text described in the header.
 * tableText runs a query and escapes each value through field. insertTableText splits the text
 * back into lines and fields, unescapes each field with parsed and binds it into an INSERT for
 * each row. field and parsed undo each other only for text and NULL: blobs become a hex or digest
 * form that parsed returns as text.
 */
#include "support/TableText.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kvam::test {

namespace {

QString field(const QVariant &value)
{
    // NULL is checked before the type, so a null blob or null text is written \N rather than an
    // empty field.
    if (value.isNull())
        return QStringLiteral("\\N");
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        if (bytes.size() <= 32)
            return QStringLiteral("x'%1'").arg(QString::fromLatin1(bytes.toHex()));
        // Longer blobs keep only their size and a 16-hex-digit prefix of their SHA-256, enough to
        // compare but not to restore: 1000 bytes become blob:1000: followed by 16 hex digits.
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
        return QStringLiteral("blob:%1:%2").arg(bytes.size()).arg(QString::fromLatin1(digest));
    }
    QString text = value.toString();
    // The backslash is doubled first; doing it after the others would double the backslashes they
    // insert, so a tab would come out as \\t.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

QVariant parsed(const QString &text)
{
    // A text that is literally \N was written \\N by field, so only an unescaped \N comes back as
    // NULL.
    if (text == QStringLiteral("\\N"))
        return {};
    QString value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            value += c;
            continue;
        }
        const QChar next = text.at(++i);
        value += next == QLatin1Char('t')   ? QChar(u'\t')
                 : next == QLatin1Char('n') ? QChar(u'\n')
                 : next == QLatin1Char('r') ? QChar(u'\r')
                                            : next;
    }
    return value;
}

} // namespace

QByteArray tableText(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    // The error is returned as the text itself, so a comparison of two texts shows it instead of
    // an empty table.
    if (!query.exec(sql))
        return "query failed: " + query.lastError().text().toUtf8() + '\n';
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    QString text = names.join(QLatin1Char('\t')) + QLatin1Char('\n');
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < record.count(); ++i)
            fields << field(query.value(i));
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool insertTableText(QSqlDatabase db, const QString &table, const QByteArray &text, QString *error)
{
    // SkipEmptyParts also drops the empty piece after the final line feed that tableText writes.
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) {
        *error = QStringLiteral("no header line");
        return false;
    }
    const QStringList names = lines.takeFirst().split(QLatin1Char('\t'));
    QSqlQuery insert(db);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, names.join(QStringLiteral(", ")),
                                 QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A row whose field count differs from the header stops the insert before anything is
        // bound, and the error then names that line.
        if (fields.size() != names.size() || !insert.prepare(sql)) {
            *error = QStringLiteral("%1: %2").arg(line, insert.lastError().text());
            return false;
        }
        for (const QString &f : fields)
            insert.addBindValue(parsed(f));
        if (!insert.exec()) {
            *error = QStringLiteral("%1: %2").arg(line, insert.lastError().text());
            return false;
        }
    }
    return true;
}

} // namespace kvam::test
