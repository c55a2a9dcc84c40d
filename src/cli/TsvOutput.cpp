/*
 * Formats TSV lines: tsvField and tsvLine build QString lines, while TsvWriter appends escaped
 * UTF-8 fields to a byte buffer and writes it out once a finished line leaves 64 KiB or more
 * buffered, and on flush or destruction.
 */
#include "cli/TsvOutput.h"

#include "cli/CliCommand.h"
#include "platform/VisibleText.h"

namespace kvam::cli {

namespace {

constexpr qsizetype FlushAt = 1 << 16;

} // namespace

QString tsvField(const QVariant &value)
{
    if (value.isNull())
        return {};
    QString text = visibleText(value.toString());
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return text;
}

QString tsvLine(const QStringList &fields)
{
    QStringList escaped;
    for (const QString &f : fields)
        escaped << tsvField(f);
    return escaped.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

TsvWriter::TsvWriter(std::FILE *file) : m_file(file) { m_buffer.reserve(size_t(2 * FlushAt)); }

void TsvWriter::field(const char *text, int size)
{
    // Every field after the first in a line is preceded by a tab, a null one too, so NULL still
    // keeps its column.
    if (m_fieldsInLine++)
        m_buffer += '\t';
    if (!text)
        return;
    const QByteArrayView bytes(text, size);
    // The leading run that needs no escaping is copied as it is; only the rest goes through the
    // escaping buffer.
    const qsizetype kept = visibleUtf8Prefix(bytes, true);
    m_buffer.append(text, size_t(kept));
    if (kept < size) {
        m_escaped.resize(0);
        appendVisibleUtf8(m_escaped, bytes.sliced(kept), true);
        m_buffer.append(m_escaped.constData(), size_t(m_escaped.size()));
    }
}

void TsvWriter::endLine()
{
    m_buffer += '\n';
    m_fieldsInLine = 0;
    if (m_buffer.size() >= size_t(FlushAt))
        flush();
}

void TsvWriter::flush()
{
    std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file);
    m_buffer.clear();
}

} // namespace kvam::cli
