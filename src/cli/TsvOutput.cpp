#include "cli/TsvOutput.h"

#include "cli/CliCommand.h"

#include <QSqlRecord>

namespace kvam::cli {

namespace {

constexpr size_t FlushAt = 1 << 16;

} // namespace

QString tsvField(const QVariant &value)
{
    if (value.isNull())
        return {};
    QString text = value.toString();
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

QString tsvLine(const QStringList &fields)
{
    QStringList escaped;
    for (const QString &f : fields)
        escaped << tsvField(f);
    return escaped.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

void printTsv(const QStringList &header, QSqlQuery &rows)
{
    QString text = tsvLine(header);
    const int columns = rows.record().count();
    while (rows.next()) {
        for (int i = 0; i < columns; ++i) {
            if (i)
                text += QLatin1Char('\t');
            text += tsvField(rows.value(i));
        }
        text += QLatin1Char('\n');
        // Rows stream out: a large result is never held whole.
        if (text.size() > 1 << 16) {
            out(text);
            text.clear();
        }
    }
    out(text);
}

TsvWriter::TsvWriter(std::FILE *file) : m_file(file) { m_buffer.reserve(2 * FlushAt); }

void TsvWriter::appendEscaped(const char *text, size_t size)
{
    // Runs without a tab or line break are copied whole.
    const char *end = text + size;
    while (text < end) {
        const char *special = text;
        while (special < end
               && (static_cast<unsigned char>(*special) > '\r'
                   || (*special != '\t' && *special != '\n' && *special != '\r')))
            ++special;
        m_buffer.append(text, size_t(special - text));
        if (special == end)
            break;
        m_buffer += '\\';
        m_buffer += *special == '\t' ? 't' : *special == '\n' ? 'n' : 'r';
        text = special + 1;
    }
}

void TsvWriter::endLine()
{
    m_buffer += '\n';
    m_fieldsInLine = 0;
    if (m_buffer.size() >= FlushAt)
        flush();
}

void TsvWriter::flush()
{
    std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file);
    m_buffer.clear();
}

} // namespace kvam::cli
