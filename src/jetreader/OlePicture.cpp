/*
 * Strips Access's object header and the OLE 1.0 embedded-object header from a column value and
 * cuts the JPEG out of the native data. Every check that fails returns the value unchanged,
 * leaving the judgement to the caller.
 */
#include "OlePicture.h"

#include <cstdint>
#include <string_view>

namespace {

// Callers check that four bytes remain at at before calling.
std::uint32_t le32(std::string_view s, std::size_t at)
{
    auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(s[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

unsigned le16(std::string_view s, std::size_t at)
{
    return unsigned(static_cast<unsigned char>(s[at])) | unsigned(static_cast<unsigned char>(s[at + 1])) << 8;
}

constexpr unsigned AccessObjectSignature = 0x1C15;
constexpr std::size_t AccessHeaderBase = 20;
constexpr std::uint32_t EmbeddedFormat = 2;

// The native data of the OLE 1.0 embedded object starting at s, or empty.
std::string_view nativeData(std::string_view s)
{
    std::size_t at = 8; // OLE version, format id
    if (s.size() < at || le32(s, 4) != EmbeddedFormat)
        return {};
    // Each name is a four-byte length and its bytes; lengths are compared with what remains by
    // subtraction, so a huge length cannot overflow at.
    for (int string = 0; string < 3; ++string) { // class, topic and item names
        if (s.size() - at < 4)
            return {};
        const std::uint32_t length = le32(s, at);
        at += 4;
        if (length > s.size() - at)
            return {};
        at += length;
    }
    if (s.size() - at < 4)
        return {};
    const std::uint32_t length = le32(s, at);
    at += 4;
    if (length > s.size() - at)
        return {};
    return s.substr(at, length);
}

} // namespace

std::string unwrapOlePicture(const std::string &value)
{
    const std::string_view s(value);
    if (s.size() < AccessHeaderBase || le16(s, 0) != AccessObjectSignature)
        return value;
    // The Access header states its own size, which must cover at least its fixed part and fit in
    // the value.
    const std::size_t headerSize = le16(s, 2);
    if (headerSize < AccessHeaderBase || headerSize > s.size())
        return value;
    const std::string_view native = nativeData(s.substr(headerSize));
    // Takes from the first JPEG start marker to the last end marker, dropping any packager record
    // around it; an empty native part finds neither and returns the value.
    const std::size_t start = native.find("\xFF\xD8\xFF");
    const std::size_t end = native.rfind("\xFF\xD9");
    if (start == std::string_view::npos || end == std::string_view::npos || end < start)
        return value;
    return std::string(native.substr(start, end + 2 - start));
}
