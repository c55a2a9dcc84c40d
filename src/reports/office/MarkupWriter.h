#pragma once

#include <QStringView>
#include <string>
#include <string_view>

class QIODevice;

namespace kvam {

// XML written as text into a large buffer: the markup of a long document then
// costs little more than its bytes. With a device, the buffer goes to it in
// large pieces; without, it is kept whole in bytes().
class MarkupWriter {
public:
    explicit MarkupWriter(QIODevice *device = nullptr);

    // Markup as it stands, UTF-8.
    void markup(std::string_view text) { append(text.data(), text.size()); }
    void number(long long value);
    // Character data or an attribute value: & < > " escaped; control
    // characters (tab and line breaks too), unpaired surrogates and the
    // non-characters U+FFFE and U+FFFF, which XML cannot hold, left out.
    void text(QStringView text);

    // Hands the rest to the device; false when it refused any of it.
    bool finish();
    std::string_view bytes() const { return {m_buffer.data(), m_used}; }

private:
    // Room for at least n more bytes at the end of what is gathered.
    char *reserve(size_t n);
    void append(const char *data, size_t size);
    void flush();

    QIODevice *m_device;
    std::string m_buffer;
    size_t m_used = 0;
    bool m_failed = false;
};

} // namespace kvam
