#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// The output file of kvam-jet-reader (src/jetreader/OutputDatabase.h), opened
// read-only with SQLite's defensive settings: its values came from a file we
// do not trust.
namespace kvam {

// Column types as the Jet file declares them.
enum class JetType {
    YesNo = 1,
    Byte = 2,
    Integer = 3,
    LongInteger = 4,
    Currency = 5,
    Single = 6,
    Double = 7,
    DateTime = 8,
    Binary = 9,
    Text = 10,
    Ole = 11,
    Memo = 12,
};

// The type's name as Access shows it.
QString jetTypeName(int type);

struct JetColumn {
    QString name;
    int position = 0; // the column c<position> of the table's rows
    int type = 0;
    int size = 0; // bytes: a Text column holds half as many characters
};

struct JetTable {
    int id = 0;
    QString name;
    qint64 jetRows = 0;   // the count the file keeps for the table
    qint64 readRows = -1; // the rows libmdb delivered
    QList<JetColumn> columns;
};

struct JetProblem {
    qint64 row = 0;
    int position = -1; // the column, or -1 for the whole row
    QString reason;
};

class JetReadOutput {
public:
    JetReadOutput();
    ~JetReadOutput();
    JetReadOutput(const JetReadOutput &) = delete;
    JetReadOutput &operator=(const JetReadOutput &) = delete;

    bool open(const QString &file, QString *error);
    // The reader read the whole file; else failure() may say why not.
    bool isComplete() const;
    QString failure() const;
    // Every user table of the file.
    QStringList catalog() const;
    // The table read under name (compared without regard to case).
    bool table(const QString &name, JetTable *table) const;
    QList<JetProblem> problems(int tableId) const;

    sqlite3 *handle() const { return m_db; }

private:
    QString m_connection;
    sqlite3 *m_db = nullptr;
};

} // namespace kvam
