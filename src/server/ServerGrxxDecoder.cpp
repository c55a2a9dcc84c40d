/*
 * Keeps one CodeDecoder for each grid column that has a code table, loaded from a temporary copy
 * of the needed tables. m_decoderOf maps a column index to its decoder, or to -1, and value uses
 * that map to turn stored codes into names.
 */
#include "server/ServerGrxxDecoder.h"

#include "data/GrxxColumns.h"
#include "server/PgHandle.h"
#include "server/ServerCodeTables.h"

#include <QStringList>

namespace kvam {

bool ServerGrxxDecoder::load(QSqlDatabase &db, QString *error)
{
    const std::span<const SelectColumn> columns = grxxColumns();
    QStringList tables;
    for (const SelectColumn &c : columns) {
        if (c.codeTable && !tables.contains(QLatin1String(c.codeTable)))
            tables << QString::fromLatin1(c.codeTable);
    }
    ServerCodeTables codes(QStringLiteral("kvam-grid-codes-%1").arg(quintptr(this)));
    if (!codes.copy(pgHandle(db), tables, error))
        return false;
    m_decoders.clear();
    // Each load rebuilds the map, one entry per grid column.
    m_decoderOf.assign(columns.size(), -1);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].codeTable)
            continue;
        CodeDecoder decoder;
        if (!decoder.load(codes.handle(), QString::fromLatin1(columns[i].codeTable),
                          QString::fromLatin1(columns[i].column), error))
            return false;
        m_decoderOf[i] = int(m_decoders.size());
        m_decoders.push_back(std::move(decoder));
    }
    return true;
}

QVariant ServerGrxxDecoder::value(int column, const QVariant &stored) const
{
    // An index out of range, or a column without a decoder, returns the stored value unchanged.
    const int index = column >= 0 && size_t(column) < m_decoderOf.size() ? m_decoderOf[size_t(column)] : -1;
    if (index < 0)
        return stored;
    // A null code, like a code with no name, gives a null string rather than a null of another
    // type.
    if (stored.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    const CodeDecoder &decoder = m_decoders[size_t(index)];
    // The lock lets only one thread look up a code at a time.
    QMutexLocker lock(&m_mutex);
    CodeDecoder::Name name;
    if (decoder.numeric()) {
        name = decoder.findInteger(stored.toLongLong());
    } else {
        const QByteArray text = stored.toString().toUtf8();
        name = decoder.findText(text.constData(), int(text.size()));
    }
    return name.text ? QVariant(QString::fromUtf8(name.text, name.size)) : QVariant(QMetaType(QMetaType::QString));
}

} // namespace kvam
