#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kvam {

// The current selection: the query condition of querycon.sql (GBK, CRLF,
// Jet dialect) as the one expression that every reader of the selection puts
// into its statement: the grid, the package export (under "not"), the record
// list, the roster and kvam-cli. Readers never splice the file's lines
// themselves, so they all select the same records or all refuse the
// condition with the same message.
//
// The condition must be one expression: comments are allowed and mean
// nothing, but a ';' (a second statement), a comment or quote left open, or a
// ')' that closes more than the condition opened is refused.
class CurrentSelection {
public:
    enum class Fault { None, NoCondition, Unreadable, Invalid };

    // The condition held in file.
    static CurrentSelection fromFile(const QString &file);
    // The condition given as lines; source names it in messages.
    static CurrentSelection fromLines(const QStringList &lines, const QString &source = QStringLiteral("querycon.sql"));
    // Every record (the condition " 1=1 " that 查询全部 writes).
    static CurrentSelection everyRecord();

    bool isValid() const { return m_fault == Fault::None; }
    Fault fault() const { return m_fault; }

    // The condition as one parenthesised expression in the Jet dialect: a
    // line "(", the condition's lines, a line ")". Empty when not valid.
    QStringList expressionLines() const;

    // Checks that the database accepts the expression as a condition on
    // grjbxx00 (it is prepared, not run); a refusal makes the selection
    // invalid.
    bool verify(const QSqlDatabase &db);
    // The same on a connection of its own to the database of ConnectionString.
    bool verify();

    // Refuses the selection for reason, in the same words as the checks
    // above: for a database that reads the condition in its own dialect.
    void refuse(const QString &reason, const QString &detail);

    // Why the selection cannot be used, for the clerk: the same text from
    // every reader.
    QString message() const { return m_message; }
    // The technical detail for error.log.
    QString detail() const { return m_detail; }

private:
    void fail(Fault fault, const QString &message, const QString &detail);

    Fault m_fault = Fault::None;
    QStringList m_lines;
    QString m_source;
    QString m_message;
    QString m_detail;
};

} // namespace kvam
