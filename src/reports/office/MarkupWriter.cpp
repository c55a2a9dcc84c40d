/*
 * Gathers UTF-8 XML in one buffer. With a device, it writes the buffer out whenever a piece of
 * about a megabyte fills; without one, it keeps everything for bytes(). markup and number go
 * through append, while text escapes and encodes UTF-16 straight into room that reserve has made.
 * After a short write m_failed stays set, later flushes only empty the buffer, and finish reports
 * false.
 */
#include "reports/office/MarkupWriter.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

namespace kvam {

namespace {

constexpr size_t PieceSize = 1 << 20;

// The longest escape of one UTF-16 unit: &quot;
constexpr size_t LongestEscape = 6;

template <size_t N>
char *put(char *out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

} // namespace

// A device gets a full piece at once; without one, the buffer starts small and grows by doubling.
MarkupWriter::MarkupWriter(QIODevice *device) : m_device(device) { m_buffer.resize(device ? PieceSize : 4096); }

void MarkupWriter::flush()
{
    // Once a write has failed nothing more is sent, but m_used is reset either way so the buffer
    // is reused.
    if (m_device && m_used && !m_failed)
        m_failed = m_device->write(m_buffer.data(), qint64(m_used)) != qint64(m_used);
    m_used = 0;
}

char *MarkupWriter::reserve(size_t n)
{
    if (m_used + n > m_buffer.size()) {
        if (m_device)
            flush();
        // The buffer grows only for a request larger than the emptied buffer, or for any overflow
        // without a device, and then to at least twice its size.
        if (m_used + n > m_buffer.size())
            m_buffer.resize(std::max(2 * m_buffer.size(), m_used + n));
    }
    return m_buffer.data() + m_used;
}

void MarkupWriter::append(const char *data, size_t size)
{
    std::memcpy(reserve(size), data, size);
    m_used += size;
}

void MarkupWriter::number(long long value)
{
    const std::string digits = std::to_string(value);
    append(digits.data(), digits.size());
}

void MarkupWriter::text(QStringView text)
{
    // Six bytes per UTF-16 unit covers the worst case: &quot; is six bytes, a BMP character three,
    // and a surrogate pair four for two units.
    char *const start = reserve(size_t(text.size()) * LongestEscape);
    char *out = start;
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            switch (u) {
            case u'&':
                out = put(out, "&amp;");
                break;
            case u'<':
                out = put(out, "&lt;");
                break;
            case u'>':
                out = put(out, "&gt;");
                break;
            case u'"':
                out = put(out, "&quot;");
                break;
            default:
                if (u >= 0x20)
                    *out++ = char(u);
            }
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u)) {
            // A high surrogate not followed by a low one writes nothing, and a lone low surrogate
            // fails the last branch.
            if (p < end && QChar::isLowSurrogate(*p)) {
                // For example, U+1F600 is written F0 9F 98 80.
                const char32_t c = QChar::surrogateToUcs4(u, *p++);
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            }
        } else if (!QChar::isLowSurrogate(u) && u < 0xFFFE) {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    m_used += size_t(out - start);
}

bool MarkupWriter::finish()
{
    if (m_device)
        flush();
    return !m_failed;
}

} // namespace kvam
