#pragma once

#include "reports/office/DocxModel.h"

#include <string>
#include <string_view>

// The WordprocessingML of the formats a document's model holds.
namespace kvam::docx {

// <w:rPr>…</w:rPr> of a character format; empty when it sets nothing.
std::string runProperties(const CharFormat &format);

// The w:jc value of an alignment (0 left, 1 centre, 2 right).
std::string_view alignmentName(qint8 alignment);

} // namespace kvam::docx
