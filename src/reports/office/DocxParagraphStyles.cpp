/*
 * Finds the pairs of character format and alignment that at least two uniform paragraphs or table
 * cells share, and makes each into a named paragraph style. It then writes styles.xml: the fixed
 * defaults followed by those styles. A pair maps to a slot, format × 4 + alignment + 1. m_slots
 * maps each slot to its style or -1, and m_defined maps each style back to its slot. StoryWriter
 * asks styleOf() for every paragraph and writes reference() when a style exists. The counting here
 * applies the same isUniform and markFormat tests that the writing does.
 */
#include "reports/office/DocxParagraphStyles.h"

#include "reports/office/DocxProperties.h"
#include "reports/office/MarkupWriter.h"

#include <QSet>

namespace kvam::docx {

namespace {

// Chinese text by default: 宋体 for East Asian text, 10.5 pt (the size 五号),
// East Asian language zh-CN.
const char defaults[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:docDefaults>
<w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:eastAsia="宋体" w:hAnsi="Times New Roman" w:cs="Times New Roman"/><w:kern w:val="2"/><w:sz w:val="21"/><w:szCs w:val="21"/><w:lang w:val="en-US" w:eastAsia="zh-CN" w:bidi="ar-SA"/></w:rPr></w:rPrDefault>
<w:pPrDefault/>
</w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/><w:pPr><w:widowControl w:val="0"/></w:pPr></w:style>
<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>
<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>
)";

// Styles count from 0, while ids start at P1: style 0 has the id "P1".
std::string styleId(int style) { return "P" + std::to_string(style + 1); }

} // namespace

int ParagraphStyles::markFormat(const Story &story, size_t i)
{
    // The last paragraph has not been ended, so its mark takes the insertion point's current
    // format. For example, with 3 paragraphs, i = 2 uses story.format.
    return i + 1 == story.paragraphs.size() ? story.format : story.paragraphs[i].markFormat;
}

bool ParagraphStyles::isUniform(const Paragraph &paragraph, int markFormat)
{
    // A paragraph with no runs counts as uniform, so an empty paragraph is styled by its mark
    // alone.
    for (const Run &r : paragraph.runs) {
        if (r.format != markFormat)
            return false;
    }
    return true;
}

// Four slots per format, since alignment -1 to 2 maps to offsets 0 to 3; all slots start with no
// style.
ParagraphStyles::ParagraphStyles(const Model &model) : m_model(model), m_slots(model.formats.size() * 4, -1)
{
    std::vector<int> uses(m_slots.size(), 0);
    // A paragraph of no alignment and no format has nothing to name.
    const auto use = [&](qint8 alignment, int format) {
        // Slot 0 (format 0, no alignment) is never counted, so it never becomes a style.
        if (alignment >= 0 || format != 0)
            ++uses[slot(alignment, format)];
    };
    // The footer is counted too, because footerPart writes its paragraphs with these same styles.
    for (const Story *story : {&model.body, &model.footer}) {
        for (size_t i = 0; i < story->paragraphs.size(); ++i) {
            const Paragraph &p = story->paragraphs[i];
            const int mark = markFormat(*story, i);
            if (isUniform(p, mark))
                use(p.alignment, mark);
        }
    }
    // A cell counts once by its own format and alignment, even though a cell whose text holds
    // carriage returns writes several paragraphs with that style.
    for (const Table &t : model.tables) {
        for (const Cell &c : t.cells)
            use(c.alignment, c.format);
    }
    // Slots are scanned in ascending order, so styles are numbered by format and then alignment,
    // not by first use. For example, format 3 centred is slot 3·4 + 2 = 14; with two or more uses
    // it becomes the next style. A pair used once keeps -1 and is written with its own properties.
    for (size_t i = 0; i < uses.size(); ++i) {
        if (uses[i] < 2)
            continue;
        const int style = int(m_defined.size());
        m_slots[i] = style;
        m_defined.push_back(i);
        m_references.push_back(R"(<w:pPr><w:pStyle w:val=")" + styleId(style) + "\"/></w:pPr>");
    }
}

// What the style sets, in the words the word processor shows.
QString ParagraphStyles::nameOf(size_t slot) const
{
    // slot / 4 recovers the format index; slot % 4 - 1 recovers the alignment.
    const CharFormat &f = m_model.formats[slot / 4];
    QStringList words;
    if (!f.fontName.isEmpty())
        words << f.fontName;
    // Size is kept in half points: 21 gives "10.5".
    if (f.halfPoints > 0)
        words << QString::number(f.halfPoints / 2.0) + QStringLiteral("磅");
    if (f.bold == 1)
        words << QStringLiteral("加粗");
    if (f.underline == 1)
        words << QStringLiteral("下划线");
    if (f.scaling > 0 && f.scaling != 100)
        words << QStringLiteral("缩放%1%").arg(f.scaling);
    // 255, DocxDocument::Red, gets a word of its own. Other colours above 0 appear as six hex
    // digits, e.g. 65280 as "00ff00". Black (0) and "not set" add nothing.
    if (f.colour == 255)
        words << QStringLiteral("红色");
    else if (f.colour > 0)
        words << QStringLiteral("颜色%1").arg(f.colour, 6, 16, QLatin1Char('0'));
    static const QString alignments[] = {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")};
    // Slot offset 0 means no alignment and adds no word.
    if (const int alignment = int(slot % 4) - 1; alignment >= 0)
        words << alignments[alignment];
    return QStringLiteral("报表 ") + words.join(u' ');
}

QByteArray ParagraphStyles::part() const
{
    MarkupWriter xml;
    xml.markup(defaults);
    QSet<QString> names;
    // Style order here matches the ids built into m_references, so P-numbers in paragraphs point
    // at these definitions.
    for (size_t style = 0; style < m_defined.size(); ++style) {
        const size_t slot = m_defined[style];
        QString name = nameOf(slot);
        // Formats the words do not tell apart still need names of their own.
        if (names.contains(name))
            name += QStringLiteral(" %1").arg(style + 1);
        names.insert(name);
        xml.markup(R"(<w:style w:type="paragraph" w:customStyle="1" w:styleId=")");
        xml.markup(styleId(int(style)));
        xml.markup(R"("><w:name w:val=")");
        xml.text(name);
        xml.markup(R"("/><w:basedOn w:val="Normal"/>)");
        if (const int alignment = int(slot % 4) - 1; alignment >= 0) {
            xml.markup(R"(<w:pPr><w:jc w:val=")");
            xml.markup(alignmentName(qint8(alignment)));
            xml.markup("\"/></w:pPr>");
        }
        // The style carries the format's run properties, so the runs of a styled paragraph are
        // written with none of their own.
        xml.markup(runProperties(m_model.formats[slot / 4]));
        xml.markup("</w:style>\n");
    }
    xml.markup("</w:styles>\n");
    return QByteArray(xml.bytes().data(), qsizetype(xml.bytes().size()));
}

} // namespace kvam::docx
