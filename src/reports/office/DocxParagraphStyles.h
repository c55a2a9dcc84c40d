#pragma once

#include "reports/office/DocxModel.h"

#include <QByteArray>
#include <string>
#include <vector>

namespace kvam::docx {

// The paragraph styles of a document. A paragraph whose text and mark share
// one character format is formatted by its alignment and that format; each
// such pair that more than one paragraph or table cell uses becomes a style,
// which those paragraphs name instead of repeating the properties.
class ParagraphStyles {
public:
    explicit ParagraphStyles(const Model &model);

    // The style of a paragraph of that alignment and format, -1 for none.
    int styleOf(qint8 alignment, int format) const { return m_slots[slot(alignment, format)]; }
    // <w:pPr> naming the style.
    const std::string &reference(int style) const { return m_references[size_t(style)]; }

    // word/styles.xml: the document's defaults and these styles.
    QByteArray part() const;

    // The format of paragraph i's mark: the insertion point's for the last
    // paragraph, which is still being typed.
    static int markFormat(const Story &story, size_t i);
    // True when every run of the paragraph has the mark's format.
    static bool isUniform(const Paragraph &paragraph, int markFormat);

private:
    static size_t slot(qint8 alignment, int format) { return size_t(format) * 4 + size_t(alignment + 1); }
    QString nameOf(size_t slot) const;

    const Model &m_model;
    std::vector<int> m_slots;      // by slot: the style, or -1
    std::vector<size_t> m_defined; // by style: its slot
    std::vector<std::string> m_references;
};

} // namespace kvam::docx
