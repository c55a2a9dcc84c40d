#pragma once

#include "app/Failure.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>

namespace kvam {

class GrxxQueryModel;

// The data module: the one connection of the program, the field display
// names, the code-table cache and the main record query the grid shows.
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
    // Closes the record query and the connection, so the database file is free.
    void CloseAllDataSet();
    // Opens the connection again (the first time, at creation).
    bool reconnect(QString *error = nullptr);
    bool connected() const;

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

    GrxxQueryModel *m_qryGrxx;
    QStringList m_grxxLines;
    Failure m_failure;
    std::atomic<bool> m_terminate{false};
    QString m_upgradeNotice;
};

// The program's one data module.
extern TDataM *DataM;

} // namespace kvam
