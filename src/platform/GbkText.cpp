#include "platform/GbkText.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace kvam {

namespace {

// One conversion with iconv; an unconvertible character becomes '?' (GBK)
// or U+FFFD (UTF-8) rather than ending the text. iconv is given the input a
// small window at a time: after a refused character glibc may convert again
// all it was given, so a whole text of refused characters would take time
// in the square of its length.
QByteArray convert(const char *to, const char *from, const QByteArray &input, const QByteArray &replacement)
{
    constexpr size_t window = 256;
    const bool fromUtf8 = qstrcmp(from, "UTF-8") == 0;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    out.reserve(input.size() * 2 + 16);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        // The window may end inside a character: then iconv stops before it
        // (EINVAL) and the next window starts with it.
        const size_t given = std::min(inLeft, window);
        size_t givenLeft = given;
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &givenLeft, &outPtr, &outLeft);
        inLeft -= given - givenLeft;
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        if (errno == EINVAL && given < inLeft + (given - givenLeft) && given - givenLeft > 0)
            continue;
        // EILSEQ, or an incomplete character at the very end: skip the
        // offending character and mark the spot.
        out.append(replacement);
        ++in;
        --inLeft;
        if (fromUtf8) {
            while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                ++in;
                --inLeft;
            }
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    // GBK holds nothing beyond the Basic Multilingual Plane: such characters
    // (emoji) become '?' here, without a refusal from iconv for each.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); }))
        return convert("GBK", "UTF-8", text.toUtf8(), QByteArrayLiteral("?"));
    QString plane;
    plane.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isSurrogate()) {
            plane += text.at(i);
            continue;
        }
        plane += QLatin1Char('?');
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return convert("GBK", "UTF-8", plane.toUtf8(), QByteArrayLiteral("?"));
}

QString fromGbk(const QByteArray &bytes)
{
    return QString::fromUtf8(convert("UTF-8", "GBK", bytes, QByteArrayLiteral("\xEF\xBF\xBD")));
}

int gbkLength(const QString &text) { return static_cast<int>(toGbk(text).size()); }

bool writeGbkLines(const QString &path, const QStringList &lines, QString *error)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += toGbk(line);
        bytes += "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool appendGbkText(const QString &path, const QString &text, QString *error)
{
    QFile file(path);
    const QByteArray bytes = toGbk(text);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QStringList readGbkLines(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QString text = fromGbk(file.readAll());
    if (ok)
        *ok = true;
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace kvam
