/*
 * Reads office files back through outside tools: unzip extracts package entries, and python3 runs
 * reader scripts whose printed JSON is parsed. Extracted XML becomes a plain XmlElement tree
 * through a recursive QXmlStreamReader walk, and XmlElement's lookups search that tree by
 * qualified name. docxPart combines these. It copies each paragraph style's properties into
 * paragraphs of that style wherever they lack a same-named property, so tests read formatting
 * without resolving styles.
 */
#include "support/OfficeReading.h"

#include <QProcess>
#include <QTest>
#include <QXmlStreamReader>

namespace kvam::test {

namespace {

const QString python = QStringLiteral("/usr/bin/python3");

QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
               QByteArray *errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (errors)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

void readChildren(QXmlStreamReader &reader, XmlElement &element)
{
    // Stops at this element's own end tag, at the end of input, or when the reader reports an
    // error.
    while (reader.readNext() != QXmlStreamReader::Invalid) {
        if (reader.isEndElement() || reader.atEnd())
            return;
        if (reader.isCharacters()) {
            element.text += reader.text();
        } else if (reader.isStartElement()) {
            // The child is filled in place by the recursive call below; only the child's own list
            // grows meanwhile, so the reference stays valid.
            XmlElement &child = element.children.emplace_back();
            child.name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                child.attributes.insert(a.qualifiedName().toString(), a.value().toString());
            readChildren(reader, child);
        }
    }
}

// Depth-first and pre-order: a match is added before its own descendants, which gives document
// order; the element itself is never included.
void collect(const XmlElement &element, const QString &name, QList<XmlElement> &found)
{
    for (const XmlElement &c : element.children) {
        if (c.name == name)
            found << c;
        collect(c, name, found);
    }
}

} // namespace

XmlElement XmlElement::child(const QString &childName) const
{
    for (const XmlElement &c : children) {
        if (c.name == childName)
            return c;
    }
    // An empty element has an empty name, which addMissing tests to mean the child is absent.
    return {};
}

QList<XmlElement> XmlElement::childrenNamed(const QString &childName) const
{
    QList<XmlElement> found;
    for (const XmlElement &c : children) {
        if (c.name == childName)
            found << c;
    }
    return found;
}

QList<XmlElement> XmlElement::all(const QString &descendantName) const
{
    QList<XmlElement> found;
    collect(*this, descendantName, found);
    return found;
}

QString XmlElement::allText() const
{
    QString result = text;
    // Own text always comes before child text, so <a>x<b>y</b>z</a> gives "xzy".
    for (const XmlElement &c : children)
        result += c.allText();
    return result;
}

XmlElement parseXml(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    XmlElement document;
    readChildren(reader, document);
    // The reader's document acts as a pseudo-root, so its first child is the real root element.
    if (reader.hasError() || document.children.isEmpty())
        return {};
    return document.children.front();
}

namespace {

// Adds what from sets and into does not.
void addMissing(XmlElement &into, const XmlElement &from)
{
    for (const XmlElement &c : from.children) {
        // Matching is by name only: a property the target already has keeps its own attributes and
        // children.
        if (into.child(c.name).name.isEmpty())
            into.children << c;
    }
}

XmlElement &childOrNew(XmlElement &parent, const QString &name)
{
    for (XmlElement &c : parent.children) {
        if (c.name == name)
            return c;
    }
    // New properties go at the front, where WordprocessingML puts paragraph and run properties;
    // the reference lasts until parent.children changes again.
    parent.children.prepend(XmlElement{name, {}, {}, {}});
    return parent.children.front();
}

void applyParagraphStyles(XmlElement &e, const QHash<QString, XmlElement> &styles)
{
    // Looked up for every element; a non-paragraph or an unknown style id gives an empty style and
    // nothing is applied.
    const XmlElement style = styles.value(e.child("w:pPr").child("w:pStyle").attribute("w:val"));
    if (e.name == "w:p" && !style.name.isEmpty()) {
        XmlElement &properties = childOrNew(e, "w:pPr");
        addMissing(properties, style.child("w:pPr"));
        // The style's run properties also go into the paragraph mark's w:rPr inside w:pPr.
        addMissing(childOrNew(properties, "w:rPr"), style.child("w:rPr"));
        for (XmlElement &r : e.children) {
            if (r.name == "w:r")
                addMissing(childOrNew(r, "w:rPr"), style.child("w:rPr"));
        }
    }
    // Recursion continues into every child, so paragraphs nested in tables and other containers
    // get their styles too.
    for (XmlElement &c : e.children)
        applyParagraphStyles(c, styles);
}

} // namespace

XmlElement docxPart(const QString &docx, const QString &part)
{
    QHash<QString, XmlElement> styles;
    // Only paragraph-type styles are kept, keyed by their w:styleId.
    for (const XmlElement &s : parseXml(zipEntry(docx, "word/styles.xml")).childrenNamed("w:style")) {
        if (s.attribute("w:type") == "paragraph")
            styles.insert(s.attribute("w:styleId"), s);
    }
    XmlElement root = parseXml(zipEntry(docx, part));
    applyParagraphStyles(root, styles);
    return root;
}

QByteArray zipEntry(const QString &archive, const QString &entry)
{
    // unzip -p writes the entry to standard output, so a missing entry gives no bytes.
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
}

QStringList zipEntries(const QString &archive)
{
    // -Z1: one name a line.
    return QString::fromUtf8(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool hasPythonModule(const QString &module)
{
    int code = -1;
    // Only the exit code matters here; any output is discarded.
    run(python, {QStringLiteral("-c"), QStringLiteral("import ") + module}, &code);
    return code == 0;
}

QJsonDocument runPythonJson(const QString &script, const QStringList &arguments)
{
    int code = -1;
    QByteArray errors;
    const QByteArray out = run(python, QStringList{QStringLiteral("-c"), script} + arguments, &code, &errors);
    if (code != 0) {
        QTest::qFail(qPrintable(QStringLiteral("python3 failed: ") + QString::fromUtf8(errors)), __FILE__, __LINE__);
        return {};
    }
    QJsonParseError error;
    QJsonDocument json = QJsonDocument::fromJson(out, &error);
    // Output that is not JSON also fails the test, and the document returned is whatever fromJson
    // produced.
    if (error.error != QJsonParseError::NoError)
        QTest::qFail(qPrintable(QStringLiteral("python3 printed no JSON: ") + QString::fromUtf8(out)), __FILE__,
                     __LINE__);
    return json;
}

} // namespace kvam::test
