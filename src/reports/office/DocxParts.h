#pragma once

#include "reports/office/DocxModel.h"
#include "reports/office/DocxParagraphStyles.h"

#include <QByteArray>

class QIODevice;

// The WordprocessingML parts of a document that depend on its content.
namespace kvam::docx {

// word/document.xml, streamed to device. False when the device fails.
bool writeDocumentPart(const Model &model, const ParagraphStyles &styles, QIODevice *device);
QByteArray footerPart(const Model &model, const ParagraphStyles &styles);
QByteArray settingsPart(const Model &model);
QByteArray corePropertiesPart();

} // namespace kvam::docx
