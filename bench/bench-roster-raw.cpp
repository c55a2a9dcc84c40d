// The baseline of the roster benchmark: the roster's document written raw.
// The same rows (a plain SELECT of the stored columns, the codes decoded in
// memory), the same text, tables, page and footer, and the same look; the
// markup appended to one string, each list cell's format given once by a
// paragraph style, and packed with libzip at the deflate level given.
// Usage: bench-roster-raw DATABASE CONDITION OUT.docx DEFLATE_LEVEL
#include "CodeNames.h"
#include "DisplayNames.h"

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <vector>
#include <zip.h>

namespace {

// Reads the matching rows of grjbxx00 and writes them as a .docx list. main loads a CodeNames
// table for each coded column, counts the rows and prepares one SELECT of every column. It then
// appends the whole of document.xml to a single string: the title, a three-cell layout row, the
// bordered list table, a second layout row and the section properties. The string and the fixed
// parts go to libzip as borrowed buffers, so they must live until zip_close, which compresses and
// writes them. Exits 2 on wrong arguments and 1 on any failure.
struct Column {
    const char *name;
    const char *codeTable; // nullptr: the stored text
};

// The stored columns read, in the roster's order; the work unit's cell joins
// the names of z_yijzgbm and z_gzdw.
const Column columns[] = {
    {"z_xm", nullptr},
    {"z_csrq", nullptr},
    {"z_first_xl", "T_DM_GRJBXX00_XL"},
    {"z_first_bysj", nullptr},
    {"z_first_sxzy", "T_DM_GRJBXX00_SXZY"},
    {"z_last_xl", "T_DM_GRJBXX00_XL"},
    {"z_last_bysj", nullptr},
    {"z_last_sxzy", "T_DM_GRJBXX00_SXZY"},
    {"z_yijzgbm", "T_DM_GRJBXX00_GZDW"},
    {"z_gzdw", "T_DM_GRJBXX00_GZDW"},
    {"z_cjgzsj", nullptr},
    {"z_cszy", "T_DM_GRJBXX00_CSZY"},
    {"z_sbxl", "T_DM_GRJBXX00_ZYJSZG"},
    {"z_sbzg", "T_DM_GRJBXX00_ZYJSZG"},
    {"z_sbdj", "T_DM_GRJBXX00_SBJB"},
    {"z_sbzy", "T_DM_GRJBXX00_CSZY"},
    {"z_jsfs", "T_DM_GRJBXX00_JSFS"},
    {"z_jsjcj", "T_DM_GRJBXX00_ZCCJ"},
    {"z_wycj", "T_DM_GRJBXX00_ZCCJ"},
    {"z_xrjszg", "T_DM_GRJBXX00_ZYJSZG"},
    {"z_xrjszgsj", nullptr},
};
// Index of z_yijzgbm in columns. It gets no list column of its own: its decoded name is put in
// front of that of the next column, z_gzdw, in one cell.
constexpr int topUnit = 8;
constexpr int listColumns = int(std::size(columns)); // the number, then 20 columns

// Widths in twips of the A3 landscape page with 2 cm side margins.
const char layoutWidth[] = "7181";
// 3 × 7181 = 21543 twips, the page's 23811 less two 1134 margins, fills each layout table; 21 ×
// 1025 = 21525 fills the list, 18 twips narrower.
const char listWidth[] = "1025";

// Font element shared by the title, layout and spacer run properties, so they use the same face as
// list style L.
const char font[] = R"(<w:rFonts w:ascii="宋体" w:eastAsia="宋体" w:hAnsi="宋体" w:cs="宋体"/>)";
// Bold at 28 half-points (14 pt), a complete rPr used both as the title paragraph's mark
// properties and as its run's.
const std::string title =
    std::string("<w:rPr>") + font + R"(<w:b/><w:bCs/><w:sz w:val="28"/><w:szCs w:val="28"/></w:rPr>)";
// 12 pt and not bold, left open without its closing tag so layoutRow can add an underline first;
// every other user closes it itself.
const std::string plain12 =
    std::string("<w:rPr>") + font + R"(<w:b w:val="0"/><w:bCs w:val="0"/><w:sz w:val="24"/><w:szCs w:val="24"/>)";
// 8 pt, the same size as style L, and closed here; used for the paragraph mark after the list
// table.
const std::string plain8 = std::string("<w:rPr>") + font
                           + R"(<w:b w:val="0"/><w:bCs w:val="0"/><w:sz w:val="16"/><w:szCs w:val="16"/></w:rPr>)";

// Every part main adds is covered: .rels and .xml files by the defaults, and the four word parts
// by their overrides.
const char contentTypes[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/><Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/></Types>
)";
// Points the package at word/document.xml, the part built in out.
const char packageRelationships[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>
)";
// rIdFooter1 is the id that sectionProperties refers to; styles and settings are linked by their
// relationship type alone.
const char documentRelationships[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rIdSettings" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/><Relationship Id="rIdFooter1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/></Relationships>
)";
// Style L carries each list cell's centring, font and 8 pt size, so listCell writes only a style
// reference and bare runs; TableNormal gives cells 108-twip side margins.
const char styles[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:eastAsia="宋体" w:hAnsi="Times New Roman" w:cs="Times New Roman"/><w:kern w:val="2"/><w:sz w:val="21"/><w:szCs w:val="21"/><w:lang w:val="en-US" w:eastAsia="zh-CN" w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:pPr><w:widowControl w:val="0"/></w:pPr></w:style><w:style w:type="paragraph" w:customStyle="1" w:styleId="L"><w:name w:val="List Cell"/><w:basedOn w:val="Normal"/><w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:rFonts w:ascii="宋体" w:eastAsia="宋体" w:hAnsi="宋体" w:cs="宋体"/><w:b w:val="0"/><w:bCs w:val="0"/><w:sz w:val="16"/><w:szCs w:val="16"/></w:rPr></w:style><w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style></w:styles>
)";
const char settings[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:zoom w:percent="100"/><w:hideSpellingErrors/><w:hideGrammaticalErrors/><w:defaultTabStop w:val="420"/><w:characterSpacingControl w:val="compressPunctuation"/><w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat></w:settings>
)";
// Centred page and page-count fields between fixed text; the cached result 1 in each stands until
// the reader updates the fields.
const char footer[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:ftr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>第</w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE \* MERGEFORMAT </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t>页/共</w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> NUMPAGES \* MERGEFORMAT </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t>页</w:t></w:r></w:p></w:ftr>
)";
// A3 landscape, 23811 by 16838 twips, with 1134-twip side margins; main appends it as the body's
// last child, and its r:id needs the r namespace declared on w:document.
const char sectionProperties[] =
    R"(<w:sectPr><w:footerReference w:type="default" r:id="rIdFooter1"/><w:pgSz w:w="23811" w:h="16838" w:orient="landscape" w:code="8"/><w:pgMar w:top="1701" w:right="1134" w:bottom="1701" w:left="1134" w:header="851" w:footer="992" w:gutter="0"/></w:sectPr>)";

// A run of text with its properties (none: the paragraph style's), as XML
// character data: markup characters escaped, tabs as tab elements, other
// control characters left out.
void appendRun(std::string &out, const char *text, const std::string &properties = {})
{
    // xml:space preserve keeps leading and trailing blanks, which the padded layout texts rely on.
    out += "<w:r>" + properties + R"(<w:t xml:space="preserve">)";
    // Works byte by byte: every byte of a UTF-8 multibyte sequence is at or above 0x80, so such
    // sequences pass through the default branch unchanged.
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        // A tab cannot sit inside w:t, so the text element is closed, a tab element written and a
        // new text element opened.
        case '\t':
            out += R"(</w:t><w:tab/><w:t xml:space="preserve">)";
            break;
        default:
            // Bytes below 0x20 other than tab, such as newline or carriage return, are dropped;
            // quotes need no escaping in element content.
            if (static_cast<unsigned char>(*p) >= 0x20)
                out += *p;
        }
    }
    out += "</w:t></w:r>";
}

// One list cell of width listWidth; centred adds only vertical centring, because horizontal
// centring comes from style L.
void listCell(std::string &out, const char *text, bool centred)
{
    out += "<w:tc><w:tcPr><w:tcW w:w=\"";
    out += listWidth;
    out += centred ? R"(" w:type="dxa"/><w:vAlign w:val="center"/></w:tcPr>)" : R"(" w:type="dxa"/></w:tcPr>)";
    out += R"(<w:p><w:pPr><w:pStyle w:val="L"/></w:pPr>)";
    // Null or empty text leaves the paragraph without a run, but the paragraph itself is still
    // written, so the cell holds one.
    if (text && *text)
        appendRun(out, text);
    out += "</w:p></w:tc>";
}

// A table of one row of three cells: alignment, underline ("" for none set)
// and text of each.
void layoutRow(std::string &out, const char *const (&cells)[3][3])
{
    // Fixed layout with three equal grid columns, 3 × 7181 = 21543.
    out += R"(<w:tbl><w:tblPr><w:tblW w:w="21543" w:type="dxa"/><w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid>)";
    for (int c = 0; c < 3; ++c)
        out += std::string(R"(<w:gridCol w:w=")") + layoutWidth + "\"/>";
    out += "</w:tblGrid><w:tr>";
    for (const auto &cell : cells) {
        std::string format = plain12;
        // An empty underline value writes nothing; "none" is not empty, so it is written as an
        // explicit w:u of none, as in the head's count cell.
        if (*cell[1])
            format += std::string(R"(<w:u w:val=")") + cell[1] + "\"/>";
        // The same format goes into the paragraph mark and into the run, so the mark matches the
        // text.
        format += "</w:rPr>";
        out += std::string(R"(<w:tc><w:tcPr><w:tcW w:w=")") + layoutWidth
               + R"(" w:type="dxa"/></w:tcPr><w:p><w:pPr><w:jc w:val=")" + cell[0] + "\"/>" + format + "</w:pPr>";
        appendRun(out, cell[2], format);
        out += "</w:p></w:tc>";
    }
    out += "</w:tr></w:tbl>";
}

// Strips spaces, not tabs, from both ends: for "  ab " first is 2 and last is 3, so substr(2, 2)
// gives "ab"; all blanks or empty text gives an empty string.
std::string trimmed(const char *text)
{
    std::string s(text);
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool addPart(zip_t *zip, const char *name, const std::string &bytes, int level)
{
    // With freep 0 libzip neither frees nor copies bytes, so the string must outlive zip_close,
    // when the data is read and compressed.
    zip_source_t *source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = source ? zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8) : -1;
    // A null source and a failed add both end here; the source is freed because the archive did
    // not take it.
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    // level is passed as given as this entry's deflate level; the result is true only when both
    // the add and this call succeed.
    return zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level)) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Four arguments are needed; a wrong count exits 2, unlike the 1 of every other failure.
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench-roster-raw DATABASE CONDITION OUT.docx DEFLATE_LEVEL\n");
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    // CONDITION is appended as SQL text after the fixed filter, so it must be a valid expression
    // over grjbxx00. The count and the row query share this clause, which keeps the count text
    // equal to the number of rows listed.
    const std::string where = std::string(" from grjbxx00 where 1=1 and z_shbz=1 and ") + argv[2];
    std::string sql = "select ";
    // One CodeNames per column, so index c serves both columns and names; a column without
    // codeTable keeps an unloaded one that is never searched.
    std::vector<CodeNames> names(std::size(columns));
    for (size_t c = 0; c < std::size(columns); ++c) {
        sql += c ? ", " : "";
        sql += columns[c].name;
        if (columns[c].codeTable && !names[c].load(db, columns[c].codeTable)) {
            std::fprintf(stderr, "cannot read %s: %s\n", columns[c].codeTable, sqlite3_errmsg(db));
            return 1;
        }
    }
    // z_zjhm is the last sort key although it is not selected. The result columns keep the order
    // of columns, so column c of stmt is columns[c].
    sql += where + " order by z_sbxl, z_sbzg, z_sbdj, z_sbzy, z_gzdw, z_zjhm";
    sqlite3_stmt *count = nullptr;
    sqlite3_stmt *stmt = nullptr;
    // Short-circuit order: the row query is prepared only after the count query has stepped to its
    // one row.
    if (sqlite3_prepare_v2(db, ("select count(*)" + where).c_str(), -1, &count, nullptr) != SQLITE_OK
        || sqlite3_step(count) != SQLITE_ROW || sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    const std::string people = "共" + std::to_string(sqlite3_column_int64(count, 0)) + "人";
    // Finalized before the row query is stepped; its one value is already copied into people.
    sqlite3_finalize(count);

    // The r namespace is declared for the footer reference in sectionProperties.
    std::string out =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)";
    out += R"(<w:p><w:pPr><w:jc w:val="center"/>)" + title + R"(</w:pPr><w:r>)" + title
           + R"(<w:t>申报评审[高级][副高级][中级][初级]专业职务任职资格人员登记情况表</w:t></w:r></w:p>)";
    // Runs of blanks padded into the layout texts, which draw lines to fill in under a single
    // underline; sentTo, for one, puts 23 underlined blanks between its two words.
    const std::string blanks21(21, ' ');
    const std::string blanks23(23, ' ');
    const std::string sentTo = "送交" + blanks23 + "评委会";
    const std::string region = "设区市、厅(局):" + blanks21;
    // Alignment, underline and text for each cell; the count cell is centred and explicitly not
    // underlined.
    const char *const head[3][3] = {
        {"left", "single", region.c_str()}, {"left", "single", sentTo.c_str()}, {"center", "none", people.c_str()}};
    layoutRow(out, head);
    // Spacer paragraph that keeps the layout table apart from the list table that follows.
    out += "<w:p><w:pPr>" + plain12 + "</w:rPr></w:pPr></w:p>";

    // 21525 = 21 × 1025. The borders are single on every side and between all cells, and w:sz 4 in
    // eighths of a point makes them half-point lines.
    out += R"(<w:tbl><w:tblPr><w:tblW w:w="21525" w:type="dxa"/><w:tblBorders>)";
    for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        out += std::string("<w:") + side + R"( w:val="single" w:sz="4" w:space="0" w:color="auto"/>)";
    out += R"(</w:tblBorders><w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid>)";
    for (int c = 0; c < listColumns; ++c)
        out += std::string(R"(<w:gridCol w:w=")") + listWidth + "\"/>";
    // Every page starts with the heading row; no row breaks across two pages.
    out += "</w:tblGrid><w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>";
    // Neither the number column's heading nor its cells are vertically centred.
    listCell(out, "序号", false);
    // Headings come from displayName for each stored column name. topUnit is skipped, so z_gzdw's
    // heading stands over the joined unit cell. This needs db open, so it runs before
    // sqlite3_close.
    for (size_t c = 0; c < std::size(columns); ++c) {
        if (c != topUnit)
            listCell(out, displayName(db, columns[c].name).c_str(), true);
    }
    out += "</w:tr>";

    std::string name;
    std::string unit;
    // k numbers the rows from 1. The loop ends on SQLITE_DONE or on an error, and an error is
    // reported afterwards through finalize.
    for (long k = 1; sqlite3_step(stmt) == SQLITE_ROW; ++k) {
        out += "<w:tr><w:trPr><w:cantSplit/></w:trPr>";
        listCell(out, std::to_string(k).c_str(), false);
        for (int c = 0; c < int(std::size(columns)); ++c) {
            if (c == topUnit)
                continue;
            const char *text = nullptr;
            // Both names must decode: a top of "A" and an own of "B" give "AB", while a missing
            // code on either side leaves the cell empty. unit lives outside the loop, so text
            // stays valid until listCell copies it.
            if (c == topUnit + 1) {
                const char *top = names[topUnit].find(stmt, topUnit);
                const char *own = names[c].find(stmt, c);
                if (top && own) {
                    unit = std::string(top) + own;
                    text = unit.c_str();
                }
            } else if (columns[c].codeTable) {
                text = names[c].find(stmt, c);
            } else if ((text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))) && c == 0) {
                name = trimmed(text);
                text = name.c_str();
            }
            listCell(out, text, true);
        }
        out += "</w:tr>";
    }
    // finalize returns the error of a failed step, so read is false if the walk stopped early, and
    // then no part is added to the archive.
    const bool read = sqlite3_finalize(stmt) == SQLITE_OK;
    sqlite3_close(db);
    // Paragraph after the list with an 8 pt mark, separating it from the foot table.
    out += "</w:tbl><w:p><w:pPr>" + plain8 + "</w:pPr></w:p>";

    // Unlike the head, all three foot cells are underlined, including the date's 17 blanks.
    const std::string signature = "设区市、厅(局)职改办签字(盖章):" + blanks21;
    const std::string opinion = "省职改办意见" + blanks23;
    const std::string date = "填表时间" + std::string(17, ' ');
    const char *const foot[3][3] = {
        {"left", "single", signature.c_str()}, {"left", "single", opinion.c_str()}, {"center", "single", date.c_str()}};
    layoutRow(out, foot);
    // sectionProperties closes the body, as the properties of the last section must.
    out += "<w:p><w:pPr>" + plain12 + "</w:rPr></w:pPr></w:p>" + sectionProperties + "</w:body></w:document>";

    // atoi gives 0 for text that is not a number.
    const int level = std::atoi(argv[4]);
    int error = 0;
    // ZIP_TRUNCATE replaces any archive already at that path; zip is null if the file cannot be
    // opened, and ok below catches that.
    zip_t *zip = zip_open(argv[3], ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Each part is copied into a std::string, and the array lives until zip_close, which reads
    // these buffers.
    const std::pair<const char *, std::string> parts[] = {
        {"[Content_Types].xml", contentTypes},
        {"_rels/.rels", packageRelationships},
        {"word/_rels/document.xml.rels", documentRelationships},
        {"word/styles.xml", styles},
        {"word/settings.xml", settings},
        {"word/footer1.xml", footer},
    };
    // ok short-circuits, so no further part is added after the first failure.
    bool ok = zip && read;
    for (const auto &[partName, bytes] : parts)
        ok = ok && addPart(zip, partName, bytes, level);
    ok = ok && addPart(zip, "word/document.xml", out, level);
    // zip_close does the writing. On any failure zip_discard drops the archive unwritten, and a
    // zip_close that fails leaves the archive open for it.
    if (!ok || zip_close(zip) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        if (zip)
            zip_discard(zip);
        return 1;
    }
    return 0;
}
