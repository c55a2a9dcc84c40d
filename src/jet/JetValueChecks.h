#pragma once

#include <QByteArray>

// Checks of values read from a Jet file that the file's structure cannot
// vouch for. Jet keeps no checksums: bytes changed inside a photo or a memo
// leave every page and chain intact. What a value must look like is the
// last line of defence.
namespace kvam {

// A photo of at most 16 million pixels decodes as a JPEG from start to end
// without any error or warning of the decoder (corrupt data, premature end,
// extraneous bytes).
bool isReadableJpeg(const QByteArray &bytes);

// Text the Windows edition could have written: it keeps every text in the
// GBK code page, so every character must have a GBK form. Random bytes in a
// memo's pages turn into characters of other scripts (Hangul syllables,
// private use, rare ideographs) that GBK lacks. Returns the first character
// GBK lacks (U+FFFD for bytes that are not UTF-8), or 0 when there is none.
char32_t firstCharacterOutsideGbk(const QByteArray &utf8);

// "yyyy-MM-dd" of a real calendar date.
bool isProgramDateText(const QByteArray &text);

} // namespace kvam
