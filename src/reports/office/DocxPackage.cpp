/*
 * Packs a Model into a .docx zip file. writeDocxPackage first streams the large document part into
 * a temporary file beside the target. It builds the smaller parts in memory: fixed markup, core
 * properties, styles, settings and footer. It then adds every part to a ZipArchive, a thin owner
 * of a libzip handle that keeps the last library error as text. One ParagraphStyles, built from
 * the model, serves the styles, document and footer parts, so every style a paragraph names is one
 * that styles.xml defines. libzip writes the archive only in zip_close; until then the target file
 * is not touched.
 */
#include "reports/office/DocxPackage.h"

#include "reports/office/DocxParts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <vector>
#include <zip.h>

namespace kvam::docx {

namespace {

// Each Override names a part that writeDocxPackage adds under that path; the parts without an
// Override take their type from the Default for their extension.
const char contentTypes[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>
<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>
<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>
</Types>
)";

// The package's root relationships lead readers to the main document and to the two property parts
// added under docProps.
const char packageRelationships[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>
</Relationships>
)";

// These ids are what the other parts refer to: sectionProperties in DocxParts.cpp names rIdFooter1
// in its footerReference, so the two must stay in step.
const char documentRelationships[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rIdSettings" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>
<Relationship Id="rIdFooter1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>
</Relationships>
)";

const char applicationProperties[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>kvam</Application></Properties>
)";

// Owns a libzip archive from opening to close or discard; every failing call returns false and
// leaves the library's message in errorString().
class ZipArchive {
public:
    explicit ZipArchive(const QString &file)
    {
        int code = 0;
        // ZIP_CREATE with ZIP_TRUNCATE starts an empty archive whether or not the file exists. On
        // failure there is no archive to ask for a message, so the returned code is turned into
        // text through a zip_error_t.
        m_zip = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!m_zip) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            m_error = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
        }
    }
    ~ZipArchive()
    {
        // m_zip is null after a failed open or a successful close; otherwise zip_discard drops the
        // archive unwritten, so a failure part-way leaves any file already at the path as it was.
        if (m_zip)
            zip_discard(m_zip);
    }

    bool isOpen() const { return m_zip; }
    QString errorString() const { return m_error; }

    // bytes must stay alive until close(); zip_close reads every entry then.
    bool add(const char *name, const QByteArray &bytes)
    {
        // A buffer source with freep 0 borrows the bytes without copying or freeing them, hence
        // the lifetime rule above.
        return m_zip && add(name, zip_source_buffer(m_zip, bytes.constData(), zip_uint64_t(bytes.size()), 0));
    }
    bool addFile(const char *name, const QString &file)
    {
        // Start 0 and length -1 take the whole file, which libzip also reads only at close, so the
        // file must still exist then.
        return m_zip && add(name, zip_source_file(m_zip, QFile::encodeName(file).constData(), 0, -1));
    }
    bool close()
    {
        if (!m_zip)
            return false;
        // When zip_close fails, m_zip stays set, so the destructor discards the archive and
        // errorString() keeps the reason.
        if (zip_close(m_zip) != 0)
            return libraryFailure();
        m_zip = nullptr;
        return true;
    }

private:
    bool add(const char *name, zip_source_t *source)
    {
        // A null source means creating it failed. zip_file_add takes ownership of the source only
        // when it succeeds, so on failure the source is freed here.
        if (!source)
            return libraryFailure();
        const zip_int64_t index = zip_file_add(m_zip, name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return libraryFailure();
        }
        // The fastest deflate: markup this repetitive packs well at any level.
        return zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) == 0 || libraryFailure();
    }
    bool libraryFailure()
    {
        // Reads the archive's last error; reached only while m_zip is set.
        m_error = QString::fromUtf8(zip_strerror(m_zip));
        return false;
    }

    zip_t *m_zip = nullptr;
    QString m_error;
};

} // namespace

// Returns true once the whole package is closed. On the first failure it returns false and, when
// error is given, stores a message naming the file concerned.
bool writeDocxPackage(const Model &model, const QString &file, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };

    // The main text can be large: it goes to a file beside the package, not
    // into memory.
    QTemporaryFile body(QFileInfo(file).absolutePath() + QStringLiteral("/document-XXXXXX.xml"));
    // The XXXXXX in the template becomes a unique name. QTemporaryFile removes the file when body
    // goes out of scope at return, which is after zip.close() has read it.
    if (!body.open())
        return fail(QStringLiteral("cannot write %1: %2").arg(body.fileName(), body.errorString()));
    // Built once, so that styles.xml, the document part and the footer part all agree on style
    // numbers.
    const ParagraphStyles styles(model);
    // flush() pushes QFile's buffered bytes to disk; without it zip_source_file, which reads by
    // name, could read a truncated document.
    if (!writeDocumentPart(model, styles, &body) || !body.flush())
        return fail(QStringLiteral("cannot write %1: %2").arg(body.fileName(), body.errorString()));

    // These byte arrays live until the function returns, past zip.close(), as ZipArchive::add
    // requires.
    const std::vector<std::pair<const char *, QByteArray>> parts = {
        {"[Content_Types].xml", QByteArray(contentTypes)},
        {"_rels/.rels", QByteArray(packageRelationships)},
        {"docProps/core.xml", corePropertiesPart()},
        {"docProps/app.xml", QByteArray(applicationProperties)},
        {"word/_rels/document.xml.rels", QByteArray(documentRelationships)},
        {"word/styles.xml", styles.part()},
        {"word/settings.xml", settingsPart(model)},
        {"word/footer1.xml", footerPart(model, styles)},
    };
    ZipArchive zip(file);
    // The chain stops at the first failure, so zip.errorString() then holds that failure's
    // message.
    bool ok = zip.isOpen();
    for (const auto &[name, bytes] : parts)
        ok = ok && zip.add(name, bytes);
    ok = ok && zip.addFile("word/document.xml", body.fileName());
    if (!ok || !zip.close())
        return fail(QStringLiteral("cannot write %1: %2").arg(file, zip.errorString()));
    return true;
}

} // namespace kvam::docx
