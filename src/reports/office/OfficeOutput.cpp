/*
 * Copies a staged document to its final place. For a document shown to the user, it first picks a
 * new name under the program's temp folder and then asks the platform to open it. Each failure
 * puts a message through the optional error pointer and returns false.
 */
#include "reports/office/OfficeOutput.h"

#include "app/untGlobal.h"
#include "platform/DocumentOpener.h"
#include "reports/office/GeneratedDocuments.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace kvam {

namespace {

// Returns false so that callers can write return fail(...); a null error pointer drops the
// message.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool publishDocument(const QString &staged, const QString &path, QString *error)
{
    QFile in(staged);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(staged, in.errorString()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    QByteArray chunk;
    // read gives an empty array both at the end of the file and on an error, so in.error() is
    // checked after the loop.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return fail(error, QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    }
    if (in.error() != QFile::NoError)
        return fail(error, QStringLiteral("cannot read %1: %2").arg(staged, in.errorString()));
    // Every earlier return leaves the QSaveFile uncommitted, so the partial copy is discarded and
    // a file already at path is left as it was.
    if (!out.commit())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    return true;
}

bool showDocument(const QString &staged, const QString &suffix, QString *error)
{
    if (AppDir.isEmpty())
        return fail(error, QStringLiteral("the program directory is not known"));
    QDir temp(AppDir + QStringLiteral("/temp"));
    // mkpath also succeeds when the folder already exists.
    if (!temp.mkpath(QStringLiteral(".")))
        return fail(error, QStringLiteral("cannot create %1").arg(temp.path()));

    // QSaveFile cannot refuse an existing name, so the choice of a new one
    // and the publish run close together.
    const QString path = newGeneratedDocumentPath(temp.path(), suffix);
    if (!publishDocument(staged, path, error))
        return false;
    if (!documentOpener().open(path))
        return fail(error, QStringLiteral("cannot open %1").arg(path));
    return true;
}

} // namespace kvam
