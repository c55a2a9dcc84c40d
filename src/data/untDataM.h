#pragma once

#include "app/Failure.h"
#include "server/CodeVersionWatch.h"
#include "server/ServerConfig.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>
#include <optional>

namespace kvam {

class CurrentSelection;
class GrxxQueryModel;

// The data module: the one connection of the program, the field display
// names, the code-table cache and the main record query the grid shows. The
// connection is to the server data/server.conf names when it is there, to
// the database file otherwise.
class TDataM : public QObject {
    Q_OBJECT
public:
    explicit TDataM(QObject *parent = nullptr);
    ~TDataM() override;

    // Connects, loads the display names, loads the code cache behind the
    // wait window. Returns the failures, in order, for the caller to report;
    // any asks the program to end. The later steps still run after a failure.
    QList<Failure> DataModuleCreate();
    bool terminationRequested() const { return m_terminate; }
    // The notice of an upgrade that set values aside, for the caller to show
    // (caption "提示"); empty otherwise.
    QString upgradeNotice() const { return m_upgradeNotice; }

    // Rebuilds and opens the main record query with the condition file;
    // false with failure() when it cannot.
    bool OpenGrxxTable();
    Failure failure() const { return m_failure; }
    // False, with failure, once another program upgraded the server's code
    // tables after these were read: nothing may be saved or queried with
    // them, the program must be restarted. Always true on the file.
    bool codesCurrent(Failure &failure);
    // Closes the record query and the connection, so the database file is free.
    void CloseAllDataSet();
    // Opens the connection again (the first time, at creation).
    bool reconnect(QString *error = nullptr);
    bool connected() const;
    // The server in use; nullopt on the file.
    const std::optional<ServerConfig> &server() const { return m_server; }

    // Fills the fourteen code arrays on the calling thread's own connection;
    // false with failure() when it cannot.
    bool InitAllCode();

    QSqlDatabase ADOConnection() const;
    // A query on the main connection for short reads and writes.
    QSqlQuery qryOperator() const;
    GrxxQueryModel *qryGrxx() const { return m_qryGrxx; }
    bool isGrxxOpen() const;
    // The main record query's text as it was built, in the Jet dialect.
    QStringList grxxLines() const { return m_grxxLines; }

private:
    void qryGrxxAfterOpen();
    // Opens the connection of name on this thread, to the server or the file.
    QSqlDatabase open(const QString &name, bool readOnly, Failure &failure) const;
    // The main record query's statement for the connection's dialect; empty
    // with failure() when the selection is refused.
    QString grxxStatement(CurrentSelection &selection);

    GrxxQueryModel *m_qryGrxx;
    QStringList m_grxxLines;
    Failure m_failure;
    std::atomic<bool> m_terminate{false};
    QString m_upgradeNotice;
    std::optional<ServerConfig> m_server;
    CodeVersionWatch m_codes;
};

// The program's one data module.
extern TDataM *DataM;

} // namespace kvam
