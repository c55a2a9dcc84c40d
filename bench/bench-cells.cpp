// Prints what a reader sees in a written file, so that the benchmarks can
// compare a case's output with its baseline's whatever library wrote them:
//  - .xlsx: each row of the first sheet that holds text, as its number and
//    its cells in column order, escapes _xHHHH_ read back;
//  - .docx: each paragraph of the main text that holds text ("p"), and each
//    table row ("t" and the table's number) with its cells' texts.
// Tabs, line breaks and backslashes inside a text are written as \t, \n, \r
// and \\; the paragraphs of a cell are joined with \r.
// Usage: bench-cells FILE.xlsx|FILE.docx
#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <cstdio>
#include <zip.h>

namespace {

// Feeds a reader with an entry of the archive as it asks for more. A text
// may then come in pieces: the readers gather characters token by token.
class EntryReader {
public:
    EntryReader(zip_t *archive, const char *name) : m_file(zip_fopen(archive, name, 0)) {}
    ~EntryReader()
    {
        if (m_file)
            zip_fclose(m_file);
    }
    bool isOpen() const { return m_file; }

    // The next token; false at the end of the document or on an error.
    bool next(QXmlStreamReader &xml)
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token != QXmlStreamReader::Invalid)
                return token != QXmlStreamReader::EndDocument;
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return false;
            QByteArray chunk(1 << 20, Qt::Uninitialized);
            const zip_int64_t n = zip_fread(m_file, chunk.data(), zip_uint64_t(chunk.size()));
            if (n <= 0)
                return false;
            chunk.truncate(qsizetype(n));
            xml.addData(chunk);
        }
    }

private:
    zip_file_t *m_file;
};

QString escaped(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

void printLine(const QString &first, const QStringList &fields)
{
    QString line = first;
    for (const QString &field : fields)
        line += QLatin1Char('\t') + escaped(field);
    line += QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// A spreadsheet text with its escapes _xHHHH_ (control characters, as
// libxlsxwriter writes them) read back.
QString unescaped(const QString &text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString result;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(done, match.capturedStart() - done);
        result += QChar(match.captured(1).toUShort(nullptr, 16));
        done = match.capturedEnd();
    }
    return result + text.mid(done);
}

// The column of a cell reference such as "AB12", from 0.
int columnOf(QStringView reference)
{
    int column = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column - 1;
}

bool sharedStrings(zip_t *archive, QStringList &strings)
{
    EntryReader entry(archive, "xl/sharedStrings.xml");
    if (!entry.isOpen())
        return true;
    QXmlStreamReader xml;
    QString text;
    bool inText = false;
    while (entry.next(xml)) {
        if (xml.isStartElement() && xml.name() == u"si")
            text.clear();
        else if (xml.isStartElement() && xml.name() == u"t")
            inText = true;
        else if (xml.isCharacters() && inText)
            text += xml.text();
        else if (xml.isEndElement() && xml.name() == u"t")
            inText = false;
        else if (xml.isEndElement() && xml.name() == u"si")
            strings << unescaped(text);
    }
    return !xml.hasError();
}

bool printSheet(zip_t *archive)
{
    QStringList strings;
    if (!sharedStrings(archive, strings))
        return false;
    EntryReader entry(archive, "xl/worksheets/sheet1.xml");
    if (!entry.isOpen())
        return false;
    QXmlStreamReader xml;
    QString row;
    QStringList cells;
    QString type;
    QString value;
    bool inValue = false;
    int column = 0;
    while (entry.next(xml)) {
        if (xml.isStartElement()) {
            if (xml.name() == u"row") {
                row = xml.attributes().value(QLatin1String("r")).toString();
                cells.clear();
            } else if (xml.name() == u"c") {
                column = columnOf(xml.attributes().value(QLatin1String("r")));
                type = xml.attributes().value(QLatin1String("t")).toString();
            } else if (xml.name() == u"v" || xml.name() == u"t") {
                value.clear();
                inValue = true;
            }
        } else if (xml.isCharacters() && inValue) {
            value += xml.text();
        } else if (xml.isEndElement() && (xml.name() == u"v" || xml.name() == u"t")) {
            inValue = false;
            while (cells.size() <= column)
                cells << QString();
            cells[column] += xml.name() == u"v" && type == u"s" ? strings.value(value.toInt()) : unescaped(value);
        } else if (xml.isEndElement() && xml.name() == u"row") {
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            if (!cells.isEmpty())
                printLine(row, cells);
        }
    }
    return !xml.hasError();
}

bool printDocument(zip_t *archive)
{
    EntryReader entry(archive, "word/document.xml");
    if (!entry.isOpen())
        return false;
    QXmlStreamReader xml;
    int tables = 0;
    int depth = 0; // of tables
    QStringList cells;
    QString paragraph;
    bool inCell = false;
    bool inText = false;
    int cellParagraphs = 0;
    while (entry.next(xml)) {
        const QStringView name = xml.name();
        if (xml.isStartElement()) {
            if (name == u"tbl") {
                ++depth;
                ++tables;
            } else if (name == u"tr") {
                cells.clear();
            } else if (name == u"tc") {
                cells << QString();
                inCell = true;
                cellParagraphs = 0;
            } else if (name == u"p") {
                paragraph.clear();
            } else if (name == u"t") {
                inText = true;
            } else if (name == u"tab") {
                paragraph += QLatin1Char('\t');
            }
        } else if (xml.isCharacters() && inText) {
            paragraph += xml.text();
        } else if (xml.isEndElement()) {
            if (name == u"t") {
                inText = false;
            } else if (name == u"tbl") {
                --depth;
            } else if (name == u"tc") {
                inCell = false;
            } else if (name == u"tr") {
                printLine(QStringLiteral("t%1").arg(tables), cells);
            } else if (name == u"p" && inCell) {
                if (cellParagraphs++ > 0)
                    cells.last() += QLatin1Char('\r');
                cells.last() += paragraph;
            } else if (name == u"p" && depth == 0 && !paragraph.isEmpty()) {
                printLine(QStringLiteral("p"), {paragraph});
            }
        }
    }
    return !xml.hasError();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-cells FILE.xlsx|FILE.docx\n");
        return 2;
    }
    int error = 0;
    zip_t *archive = zip_open(argv[1], ZIP_RDONLY, &error);
    if (!archive) {
        std::fprintf(stderr, "bench-cells: cannot open %s\n", argv[1]);
        return 1;
    }
    const bool ok = QByteArray(argv[1]).endsWith(".docx") ? printDocument(archive) : printSheet(archive);
    zip_discard(archive);
    if (!ok)
        std::fprintf(stderr, "bench-cells: cannot read %s\n", argv[1]);
    return ok ? 0 : 1;
}
