#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kvam {

// A write to the applicant table whose history entries name their source:
// on the database file the source table between BEGIN and COMMIT, on the
// server the transaction's own setting. Rolled back unless committed, so a
// failure half-way writes nothing.
class ChangeTransaction {
public:
    explicit ChangeTransaction(QSqlDatabase db) : m_db(std::move(db)) {}
    ~ChangeTransaction();
    ChangeTransaction(const ChangeTransaction &) = delete;
    ChangeTransaction &operator=(const ChangeTransaction &) = delete;

    static bool isServer(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QPSQL"); }
    bool isServer() const { return isServer(m_db); }

    // immediate takes the file's write lock at once (BEGIN IMMEDIATE).
    bool begin(const QString &source, QString *error, bool immediate = true);
    bool commit(QString *error);
    void rollback();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace kvam
