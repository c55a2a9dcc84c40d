/*
 * Replaces control characters, DEL, C1 controls, line and paragraph separators and bidirectional
 * formatting characters with backslash escapes, and checks or repairs UTF-8. needsEscape judges
 * one UTF-16 unit. escaped applies it to a QString, while visibleUtf8Prefix and appendVisibleUtf8
 * apply it to raw UTF-8, checking each sequence with sequenceLength and writing U+FFFD for a byte
 * that starts no well-formed sequence. The eight-byte ASCII scanners only speed up long plain
 * runs, and the byte loops after them find the exact end.
 */
#include "platform/VisibleText.h"

#include <cstdio>
#include <cstring>

namespace kvam {

namespace {

// Judges a single UTF-16 unit, so surrogates never match and characters above U+FFFF are never
// escaped.
bool needsEscape(char16_t c)
{
    if (c < 0x20)
        return c != u'\t';
    if (c >= 0x7F && c <= 0x9F)
        return true;
    // Line and paragraph separators; embeddings, overrides and isolates of
    // the bidirectional algorithm.
    return c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Returns text unchanged when no unit needs escaping. A copy is built only from the first unit
// that does, starting from the untouched prefix.
QString escaped(const QString &text, bool keepLineFeeds)
{
    qsizetype first = 0;
    while (first < text.size()) {
        const char16_t c = text.at(first).unicode();
        if (needsEscape(c) && !(keepLineFeeds && c == u'\n'))
            break;
        ++first;
    }
    if (first == text.size())
        return text;
    QString out = text.left(first);
    out.reserve(text.size() + 16);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!needsEscape(c) || (keepLineFeeds && c == u'\n'))
            out += QChar(c);
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c <= 0xFF)
            out += QStringLiteral("\\x%1").arg(static_cast<int>(c), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// The length of the well-formed sequence at p (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0.
int sequenceLength(const unsigned char *p, qsizetype left)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so two-byte lead bytes begin at
    // 0xC2.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // The second byte's range narrows for E0 (no overlong forms), ED (no surrogates
        // D800–DFFF), F0 (no overlong forms) and F4 (nothing above U+10FFFF).
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Checking left first means no continuation byte past the end is ever read.
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

constexpr quint64 ones = 0x0101010101010101ULL;
constexpr quint64 highs = 0x8080808080808080ULL;

// Plain ASCII goes eight bytes at a time: identity numbers, dates and
// telephone numbers are nothing else. These give how many of the bytes at p
// are ASCII, or printable ASCII (0x20 to 0x7E).
inline qsizetype asciiRun(const unsigned char *p, qsizetype size)
{
    qsizetype i = 0;
    for (quint64 word; i + 8 <= size; i += 8) {
        std::memcpy(&word, p + i, 8);
        if (word & highs)
            break;
    }
    while (i < size && p[i] < 0x80)
        ++i;
    return i;
}

inline qsizetype printableAsciiRun(const unsigned char *p, qsizetype size)
{
    qsizetype i = 0;
    for (quint64 word; i + 8 <= size; i += 8) {
        std::memcpy(&word, p + i, 8);
        // Each test sets a byte's high bit when that byte is below 0x20 or equals 0x7F, and the
        // word itself shows bytes of 0x80 and up. Any hit only ends the fast loop, and the byte
        // loop then finds where the run really stops.
        const quint64 below = (word - 0x20 * ones) & ~word;                        // a byte below 0x20
        const quint64 del = ((word ^ 0x7F * ones) - ones) & ~(word ^ 0x7F * ones); // a byte 0x7F
        if ((word | below | del) & highs)
            break;
    }
    while (i < size && p[i] >= 0x20 && p[i] < 0x7F)
        ++i;
    return i;
}

void appendEscape(QByteArray &out, char32_t c)
{
    if (c == U'\r') {
        out += "\\r";
    } else if (c == U'\n') {
        out += "\\n";
    } else if (c == U'\t') {
        out += "\\t";
    } else {
        char text[8];
        const int n = c <= 0xFF ? std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(c))
                                : std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(c));
        out.append(text, n);
    }
}

} // namespace

qsizetype visibleUtf8Prefix(QByteArrayView bytes, bool escapeTab)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x7F) {
            i += printableAsciiRun(p + i, size - i);
            continue;
        }
        if (c == '\t' && !escapeTab) {
            ++i;
            continue;
        }
        if (c < 0x80)
            break;
        const int length = sequenceLength(p + i, size - i);
        if (length == 0)
            break;
        // Keeps the lead byte's 5, 4 or 3 payload bits for lengths 2, 3 and 4. Example: E2 80 A8
        // gives 0x2, then 0x80, then 0x2028, which stops the prefix.
        char32_t code = c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (p[i + k] & 0x3F);
        // Characters above U+FFFF are kept as they are.
        if (code <= 0xFFFF && needsEscape(static_cast<char16_t>(code)))
            break;
        i += length;
    }
    return i;
}

void appendVisibleUtf8(QByteArray &out, QByteArrayView bytes, bool escapeTab)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (;;) {
        // What stays as it is goes out in one piece.
        const qsizetype kept = visibleUtf8Prefix(bytes.sliced(i), escapeTab);
        out.append(bytes.data() + i, kept);
        i += kept;
        if (i == size)
            return;
        const unsigned char c = p[i];
        const int length = c < 0x80 ? 1 : sequenceLength(p + i, size - i);
        // One U+FFFD per refused byte; the following byte is tried again as a possible start.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        char32_t code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (p[i + k] & 0x3F);
        appendEscape(out, code);
        i += length;
    }
}

QString visibleText(const QString &text) { return escaped(text, false); }

QString visibleLines(const QString &text) { return escaped(text, true); }

QString safeFileName(const QString &text)
{
    QString name = text;
    for (QChar &c : name) {
        if (needsEscape(c.unicode()))
            c = QLatin1Char('_');
    }
    return name;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        if (p[i] < 0x80) {
            i += asciiRun(p + i, size - i);
            continue;
        }
        const int length = sequenceLength(p + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

QByteArray validUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    QByteArray out;
    out.reserve(size);
    for (qsizetype i = 0; i < size;) {
        const int length = sequenceLength(p + i, size - i);
        // sequenceLength returns 1 for ASCII, so every byte goes through it. Example: C3 28 gives
        // EF BF BD 28, because 28 is no continuation byte, so C3 is replaced and 28 is kept.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(bytes.data() + i, length);
        i += length;
    }
    return out;
}

} // namespace kvam
