/*
 * Produces the package's XML parts from the Model: the document (body, tables and section
 * properties), the footer, the settings and the core properties. StoryWriter walks a story's
 * paragraphs in order. Before each paragraph it writes any table whose beforeParagraph equals that
 * paragraph's index. It writes each paragraph either as a reference to a ParagraphStyles style or
 * with its own properties. Run properties are rendered once per format up front and reused by
 * index. The document and footer are written by hand through MarkupWriter, the body straight to a
 * device; the small settings and core parts use QXmlStreamWriter.
 */
#include "reports/office/DocxParts.h"

#include "reports/office/DocxProperties.h"
#include "reports/office/MarkupWriter.h"
#include "reports/office/PaperSize.h"

#include <QDateTime>
#include <QXmlStreamWriter>
#include <cmath>

namespace kvam::docx {

namespace {

const QString wordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

int twips(double points) { return int(std::lround(points * 20.0)); }

// Ends with "<", so the caller appends the root element's name and then namespaces, whose final
// ">" closes the start tag.
const char partStart[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<)";
const char namespaces[] = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";

// Writes runs, paragraphs and tables. A paragraph of a style names it and its
// runs carry no properties of their own; the others carry theirs directly.
class StoryWriter {
public:
    // Entry i of m_runProperties holds the properties of format i, so runs and marks look theirs
    // up by index.
    StoryWriter(MarkupWriter &xml, const Model &model, const ParagraphStyles &styles) : m_xml(xml), m_styles(styles)
    {
        for (const CharFormat &f : model.formats)
            m_runProperties.push_back(runProperties(f));
    }

    void story(const Story &story, const std::vector<Table> *tables = nullptr)
    {
        size_t nextTable = 0;
        for (size_t i = 0; i < story.paragraphs.size(); ++i) {
            // This relies on the tables being sorted by beforeParagraph, as Model::tables is kept
            // in document order. Tables sharing an index are written back to back. The footer
            // passes no tables.
            while (tables && nextTable < tables->size() && (*tables)[nextTable].beforeParagraph == i)
                table((*tables)[nextTable++]);
            paragraph(story.paragraphs[i], ParagraphStyles::markFormat(story, i));
        }
    }

private:
    void table(const Table &t)
    {
        m_xml.markup(R"(<w:tbl><w:tblPr><w:tblW w:w=")");
        // Total width = column width × columns, computed in 64 bits; e.g. 3 columns of 2880 give
        // 8640.
        m_xml.number(qint64(t.columnWidth) * t.columns);
        m_xml.markup(R"(" w:type="dxa"/>)");
        // Borders are written only when at least one group is single; each side then gets either a
        // single line or nil.
        if (t.insideBorder || t.outsideBorder) {
            m_xml.markup("<w:tblBorders>");
            for (const char *side : {"top", "left", "bottom", "right"})
                border(side, t.outsideBorder);
            for (const char *side : {"insideH", "insideV"})
                border(side, t.insideBorder);
            m_xml.markup("</w:tblBorders>");
        }
        // Fixed layout keeps the grid's column widths whatever the cells hold.
        m_xml.markup(R"(<w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid>)");
        const std::string width = std::to_string(t.columnWidth);
        for (int c = 0; c < t.columns; ++c)
            m_xml.markup(R"(<w:gridCol w:w=")" + width + "\"/>");
        m_xml.markup("</w:tblGrid>");

        // The cell properties, by vertical alignment (none, top, centre, bottom).
        const std::string tcW = R"(<w:tc><w:tcPr><w:tcW w:w=")" + width + R"(" w:type="dxa"/>)";
        // Built once per table instead of once per cell, since every cell shares the column width.
        const std::string cellStarts[] = {tcW + "</w:tcPr>", tcW + R"(<w:vAlign w:val="top"/></w:tcPr>)",
                                          tcW + R"(<w:vAlign w:val="center"/></w:tcPr>)",
                                          tcW + R"(<w:vAlign w:val="bottom"/></w:tcPr>)"};
        for (int r = 1; r <= t.rows; ++r) {
            m_xml.markup("<w:tr>");
            // Rows 1 to headingRows are marked as heading rows; headingRows 0 marks none.
            rowProperties(t.rowsCannotSplit, r <= t.headingRows);
            for (int c = 1; c <= t.columns; ++c) {
                const Cell &cell = t.cell(r, c);
                const qint8 v = cell.verticalAlignment;
                // Maps the stored values -1, 0, 1 and 3 to the four strings; any other value also
                // falls to the last one.
                m_xml.markup(cellStarts[v < 0 ? 0 : v == 0 ? 1 : v == 1 ? 2 : 3]);
                cellParagraphs(cell);
                m_xml.markup("</w:tc>");
            }
            m_xml.markup("</w:tr>");
        }
        m_xml.markup("</w:tbl>");
    }

    void rowProperties(bool cannotSplit, bool heading)
    {
        if (cannotSplit || heading) {
            m_xml.markup("<w:trPr>");
            if (cannotSplit)
                m_xml.markup("<w:cantSplit/>");
            if (heading)
                m_xml.markup("<w:tblHeader/>");
            m_xml.markup("</w:trPr>");
        }
    }

    void border(const char *side, qint8 style)
    {
        m_xml.markup("<w:");
        m_xml.markup(side);
        m_xml.markup(style ? R"( w:val="single" w:sz="4" w:space="0" w:color="auto"/>)" : R"( w:val="nil"/>)");
    }

    // Every cell holds at least one paragraph; a carriage return starts the
    // next.
    void cellParagraphs(const Cell &c)
    {
        // One style, or one set of properties, serves every paragraph of the cell.
        const int style = m_styles.styleOf(c.alignment, c.format);
        QStringView rest = c.text;
        for (;;) {
            const qsizetype end = rest.indexOf(u'\r');
            m_xml.markup("<w:p>");
            if (style >= 0)
                m_xml.markup(m_styles.reference(style));
            else
                paragraphProperties(c.alignment, c.format);
            // For example, "a\rb" gives paragraphs "a" and "b", "a\r" gives "a" and an empty
            // paragraph, and empty text gives one empty paragraph.
            const QStringView text = end < 0 ? rest : rest.left(end);
            if (!text.isEmpty())
                textRun(text, style >= 0 ? -1 : c.format);
            m_xml.markup("</w:p>");
            if (end < 0)
                break;
            rest = rest.mid(end + 1);
        }
    }

    void paragraph(const Paragraph &p, int markFormat)
    {
        // A paragraph whose runs differ from its mark never takes a style, matching how
        // ParagraphStyles counted it.
        const int style = ParagraphStyles::isUniform(p, markFormat) ? m_styles.styleOf(p.alignment, markFormat) : -1;
        m_xml.markup("<w:p>");
        if (style >= 0)
            m_xml.markup(m_styles.reference(style));
        else
            paragraphProperties(p.alignment, markFormat);
        for (const Run &r : p.runs)
            run(r, style >= 0 ? -1 : r.format);
        m_xml.markup("</w:p>");
    }

    void paragraphProperties(qint8 alignment, int markFormat)
    {
        // With neither alignment nor format set, the paragraph takes everything from Normal and
        // needs no pPr.
        if (alignment < 0 && markFormat == 0)
            return;
        m_xml.markup("<w:pPr>");
        if (alignment >= 0) {
            m_xml.markup(R"(<w:jc w:val=")");
            m_xml.markup(alignmentName(alignment));
            m_xml.markup("\"/>");
        }
        // Run properties inside pPr format the paragraph mark itself.
        m_xml.markup(m_runProperties[size_t(markFormat)]);
        m_xml.markup("</w:pPr>");
    }

    // A run's format, -1: the paragraph style's.
    void startRun(int format)
    {
        m_xml.markup("<w:r>");
        // A format of -1 writes no properties, so the run keeps its paragraph style's.
        if (format >= 0)
            m_xml.markup(m_runProperties[size_t(format)]);
    }

    void run(const Run &r, int format)
    {
        switch (r.kind) {
        case RunKind::Text:
            textRun(r.text, format);
            break;
        case RunKind::PageBreak:
            startRun(format);
            m_xml.markup(R"(<w:br w:type="page"/></w:r>)");
            break;
        case RunKind::PageNumber:
        case RunKind::TotalPages:
            // PAGE gives the current page number and NUMPAGES the total; every run of the field
            // carries the same format.
            field(r.kind == RunKind::PageNumber ? " PAGE \\* MERGEFORMAT " : " NUMPAGES \\* MERGEFORMAT ", format);
            break;
        }
    }

    void fieldCharacter(const char *type, int format)
    {
        startRun(format);
        m_xml.markup(R"(<w:fldChar w:fldCharType=")");
        m_xml.markup(type);
        m_xml.markup("\"/></w:r>");
    }

    // A complex field with "1" as its last result; readers update it.
    void field(const char *instruction, int format)
    {
        fieldCharacter("begin", format);
        startRun(format);
        m_xml.markup(R"(<w:instrText xml:space="preserve">)");
        m_xml.markup(instruction);
        m_xml.markup("</w:instrText></w:r>");
        fieldCharacter("separate", format);
        // The cached result "1" is what shows until a reader updates the field.
        textRun(u"1", format);
        fieldCharacter("end", format);
    }

    // Tabs become tab elements.
    void textRun(QStringView text, int format)
    {
        startRun(format);
        for (;;) {
            // For example, "a\tb" writes t "a", a tab and t "b". A leading or trailing tab writes
            // no empty t, because writeT skips empty text.
            const qsizetype tab = text.indexOf(u'\t');
            writeT(tab < 0 ? text : text.left(tab));
            if (tab < 0)
                break;
            m_xml.markup("<w:tab/>");
            text = text.mid(tab + 1);
        }
        m_xml.markup("</w:r>");
    }

    // Blanks are kept only where the text says so.
    void writeT(QStringView text)
    {
        if (text.isEmpty())
            return;
        m_xml.markup(text.contains(u' ') ? R"(<w:t xml:space="preserve">)" : "<w:t>");
        m_xml.text(text);
        m_xml.markup("</w:t>");
    }

    MarkupWriter &m_xml;
    const ParagraphStyles &m_styles;
    std::vector<std::string> m_runProperties; // by format
};

void sectionProperties(MarkupWriter &xml, const PageSetup &page)
{
    // rIdFooter1 must match the id in the document relationships written by DocxPackage.cpp.
    xml.markup(R"(<w:sectPr><w:footerReference w:type="default" r:id="rIdFooter1"/><w:pgSz w:w=")");
    xml.number(twips(page.width));
    xml.markup(R"(" w:h=")");
    xml.number(twips(page.height));
    // w:orient is written only for landscape; the width and height are written as they stand.
    if (page.orientation == 1)
        xml.markup(R"(" w:orient="landscape)");
    // printerCodeOf returns 0 when the size matches no code, and then no w:code is written.
    if (const int code = printerCodeOf(page.width, page.height)) {
        xml.markup(R"(" w:code=")");
        xml.number(code);
    }
    // Each markup opens with the quote that closes the previous attribute's value, so the pieces
    // must stay in this order.
    xml.markup(R"("/><w:pgMar w:top=")");
    xml.number(twips(page.top));
    xml.markup(R"(" w:right=")");
    xml.number(twips(page.right));
    xml.markup(R"(" w:bottom=")");
    xml.number(twips(page.bottom));
    xml.markup(R"(" w:left=")");
    xml.number(twips(page.left));
    // Header and footer distances as the word processor sets them for Chinese pages.
    xml.markup(R"(" w:header="851" w:footer="992" w:gutter="0"/></w:sectPr>)");
}

} // namespace

bool writeDocumentPart(const Model &model, const ParagraphStyles &styles, QIODevice *device)
{
    // finish() reports whether every byte reached the device; writeDocxPackage treats false as a
    // failed write.
    MarkupWriter xml(device);
    xml.markup(partStart);
    xml.markup("w:document");
    xml.markup(namespaces);
    xml.markup("<w:body>");
    // Only the main text carries tables; section properties must follow it as the body's last
    // element.
    StoryWriter(xml, model, styles).story(model.body, &model.tables);
    sectionProperties(xml, model.page);
    xml.markup("</w:body></w:document>\n");
    return xml.finish();
}

QByteArray footerPart(const Model &model, const ParagraphStyles &styles)
{
    MarkupWriter xml;
    xml.markup(partStart);
    xml.markup("w:ftr");
    xml.markup(namespaces);
    StoryWriter(xml, model, styles).story(model.footer);
    xml.markup("</w:ftr>\n");
    return QByteArray(xml.bytes().data(), qsizetype(xml.bytes().size()));
}

QByteArray settingsPart(const Model &model)
{
    QByteArray bytes;
    // QXmlStreamWriter escapes the values and closes the elements still open at writeEndDocument.
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("w:settings"));
    xml.writeAttribute(QStringLiteral("xmlns:w"), wordNamespace);
    xml.writeEmptyElement(QStringLiteral("w:zoom"));
    xml.writeAttribute(QStringLiteral("w:percent"), QStringLiteral("100"));
    // The hide elements appear only when proofing while typing is switched off; otherwise none is
    // written.
    if (!model.proofingWhileTyping) {
        xml.writeEmptyElement(QStringLiteral("w:hideSpellingErrors"));
        xml.writeEmptyElement(QStringLiteral("w:hideGrammaticalErrors"));
    }
    xml.writeEmptyElement(QStringLiteral("w:defaultTabStop"));
    xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("420"));
    xml.writeEmptyElement(QStringLiteral("w:characterSpacingControl"));
    xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("compressPunctuation"));
    xml.writeStartElement(QStringLiteral("w:compat"));
    xml.writeEmptyElement(QStringLiteral("w:compatSetting"));
    xml.writeAttribute(QStringLiteral("w:name"), QStringLiteral("compatibilityMode"));
    xml.writeAttribute(QStringLiteral("w:uri"), QStringLiteral("http://schemas.microsoft.com/office/word"));
    xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("15"));
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("w:themeFontLang"));
    xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("en-US"));
    xml.writeAttribute(QStringLiteral("w:eastAsia"), QStringLiteral("zh-CN"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray corePropertiesPart()
{
    // A single UTC timestamp serves as both creation and modification time.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("cp:coreProperties"));
    xml.writeAttribute(QStringLiteral("xmlns:cp"),
                       QStringLiteral("http://schemas.openxmlformats.org/package/2006/metadata/core-properties"));
    xml.writeAttribute(QStringLiteral("xmlns:dc"), QStringLiteral("http://purl.org/dc/elements/1.1/"));
    xml.writeAttribute(QStringLiteral("xmlns:dcterms"), QStringLiteral("http://purl.org/dc/terms/"));
    xml.writeAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    xml.writeTextElement(QStringLiteral("dc:creator"), QStringLiteral("kvam"));
    for (const QString &name : {QStringLiteral("dcterms:created"), QStringLiteral("dcterms:modified")}) {
        xml.writeStartElement(name);
        xml.writeAttribute(QStringLiteral("xsi:type"), QStringLiteral("dcterms:W3CDTF"));
        xml.writeCharacters(now);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

} // namespace kvam::docx
