#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Taking a Jet 4 file of the Windows edition in: kvam-jet-reader reads it in
// a child process, this checks what the child read and writes a SQLite file
// of our schema, which then goes the same way as our own files.
//
// What is checked: the file's header (Jet 4 only), the child's exit and the
// completeness of its output, each table's row count against the count the
// file keeps, the tables and columns required and their types, every long
// value's chain (by the child), and every value: integers of an integer type,
// text with a GBK form (all the Windows edition can write), dates of the
// calendar, photos that decode as JPEG. Damage anywhere refuses the whole
// file: Jet keeps no checksums, so damage that is seen in one record says
// nothing good about the records beside it.
namespace kvam {

class TaskReporter;

enum class JetPurpose {
    DataPackage, // grjbxx00 of a data package; all or nothing
    CodePackage, // the fifteen code tables of a code package; all or nothing
    Database,    // every table of an office's database; a record our database
                 // cannot take is left out and listed
};

struct JetTableCount {
    QString table;
    qint64 rows = 0;  // in the Jet file
    qint64 taken = 0; // written to the SQLite file
};

struct JetRecordIssue {
    QString table;
    QString record; // "z_zjhm-z_xm" of an applicant, the code of a code row
    QString reason;
};

struct JetConversion {
    bool ok = false;
    // Why not, as words that follow the file's name ("文件[a.ps]中的kvam.mdb"
    // + message), and the details for error.log.
    QString message;
    QString detail;
    QList<JetTableCount> tables;
    QList<JetRecordIssue> damaged; // values that show the file is damaged
    QList<JetRecordIssue> refused; // records left out (Database)
    QStringList renumbered;        // identity numbers put into their stored form (Database)
    QStringList otherTables;       // tables of the file that are none of ours (Database)
};

// The tables a purpose converts, as our schema spells them.
QStringList jetTablesFor(JetPurpose purpose);

// Converts jetFile into targetFile. targetFile is written under a temporary
// name beside it and takes its name only when complete, so it may be jetFile
// itself; on failure targetFile is as it was. The child's output lives in
// AppDir/temp/ while the conversion runs. reporter, when given, shows the
// stages in the wait window.
JetConversion convertJetFile(const QString &jetFile, const QString &targetFile, JetPurpose purpose,
                             TaskReporter *reporter = nullptr);

} // namespace kvam
