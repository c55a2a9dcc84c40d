#pragma once

#include "platform/DocumentOpener.h"

#include <QUrl>
#include <functional>

namespace kvam {

// Opens a document with the desktop's default application, without waiting.
// When no program opens a document that was written, the user is told
// where it is and may have its folder opened instead: the document is then
// handed over all the same.
class DesktopDocumentOpener : public DocumentOpener {
public:
    // Starts the program the desktop has for a file or folder.
    using Launcher = std::function<bool(const QUrl &)>;

    DesktopDocumentOpener();
    explicit DesktopDocumentOpener(Launcher launch);

    bool open(const QString &path) override;

    // The question put when no program opened the document at path.
    static QString notOpenedQuestion(const QString &path);

private:
    Launcher m_launch;
};

} // namespace kvam
