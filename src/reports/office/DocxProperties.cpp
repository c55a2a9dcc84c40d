/*
 * Turns a character format from the document model into WordprocessingML run properties, and maps
 * alignment codes to w:jc names. runProperties builds its markup in a MarkupWriter that has no
 * device, so the whole element stays in the writer's buffer and is copied out as a string.
 */
#include "reports/office/DocxProperties.h"

#include "reports/office/MarkupWriter.h"

#include <cstdio>

namespace kvam::docx {

std::string runProperties(const CharFormat &f)
{
    // A format equal to the default-constructed one sets nothing, so no empty <w:rPr> is written.
    if (f == CharFormat())
        return {};
    MarkupWriter xml;
    xml.markup("<w:rPr>");
    if (!f.fontName.isEmpty()) {
        // The one font name fills all four script attributes. Each piece closes the previous
        // attribute's quote and opens the next.
        for (const char *script : {"<w:rFonts w:ascii=\"", "\" w:eastAsia=\"", "\" w:hAnsi=\"", "\" w:cs=\""}) {
            xml.markup(script);
            xml.text(f.fontName);
        }
        xml.markup("\"/>");
    }
    // A negative value leaves the property out; zero writes it switched off, and anything else
    // writes it on.
    if (f.bold >= 0)
        xml.markup(f.bold ? "<w:b/><w:bCs/>" : R"(<w:b w:val="0"/><w:bCs w:val="0"/>)");
    if (f.colour >= 0) {
        // The word processor numbers colours 0xBBGGRR; the file wants RRGGBB.
        char rgb[8];
        // For example, colour 0x0080FF gives FF, 80 and 00, written FF8000.
        std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", f.colour & 0xFF, (f.colour >> 8) & 0xFF,
                      (f.colour >> 16) & 0xFF);
        xml.markup(R"(<w:color w:val=")");
        xml.markup(rgb);
        xml.markup("\"/>");
    }
    if (f.scaling > 0) {
        xml.markup(R"(<w:w w:val=")");
        xml.number(f.scaling);
        xml.markup("\"/>");
    }
    if (f.halfPoints > 0) {
        xml.markup(R"(<w:sz w:val=")");
        xml.number(f.halfPoints);
        xml.markup(R"("/><w:szCs w:val=")");
        xml.number(f.halfPoints);
        xml.markup("\"/>");
    }
    if (f.underline >= 0)
        xml.markup(f.underline ? R"(<w:u w:val="single"/>)" : R"(<w:u w:val="none"/>)");
    xml.markup("</w:rPr>");
    return std::string(xml.bytes());
}

std::string_view alignmentName(qint8 alignment)
{
    static constexpr std::string_view names[] = {"left", "center", "right"};
    return names[alignment];
}

} // namespace kvam::docx
