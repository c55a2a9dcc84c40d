/*
 * TDataM owns the main connection "kvam-main", to either the local SQLite file or the server
 * configured in AppDir, and the applicant query model m_qryGrxx. DataModuleCreate must run first:
 * it reads the server configuration or upgrades the local file, opens the main connection, loads
 * DisplayNames and runs InitAllCode on a worker, collecting every failure and setting m_terminate.
 * OpenGrxxTable later builds a statement from the saved selection and opens the model on that
 * connection. m_failure carries the message of the last failing step back to the caller.
 */
#include "data/untDataM.h"

#include "app/BackgroundTask.h"
#include "app/untGlobal.h"
#include "data/CodeCacheLoad.h"
#include "data/Database.h"
#include "data/DisplayNameLoad.h"
#include "data/GrxxQueryModel.h"
#include "data/GrxxStatement.h"
#include "data/Hashes.h"
#include "data/SchemaUpgrade.h"
#include "data/TInitAllCodeThread.h"
#include "platform/SqlDialect.h"
#include "server/ServerConnection.h"
#include "server/ServerGrxxDecoder.h"
#include "server/ServerGrxxStatement.h"
#include "server/ServerImportTarget.h"
#include "server/ServerSelection.h"

#include <QThread>

namespace kvam {

TDataM *DataM = nullptr;

namespace {

const QString MainConnection = QStringLiteral("kvam-main");

} // namespace

TDataM::TDataM(QObject *parent) : QObject(parent), m_qryGrxx(new GrxxQueryModel(this))
{
    setObjectName(QStringLiteral("DataM"));
    m_qryGrxx->setObjectName(QStringLiteral("qryGrxx"));
}

TDataM::~TDataM()
{
    m_qryGrxx->close();
    closeSqlite(MainConnection);
}

QList<Failure> TDataM::DataModuleCreate()
{
    QList<Failure> failures;
    // Closed first so a repeated call starts from a fresh connection; the notice and server of an
    // earlier call are dropped too.
    closeSqlite(MainConnection);
    Failure failure;
    m_upgradeNotice.clear();
    m_server.reset();
    // With a server configuration the local file is neither upgraded nor opened; an unreadable
    // configuration ends the call with only that failure.
    if (ServerConfig::existsIn(AppDir)) {
        QString why;
        m_server = ServerConfig::read(ServerConfig::fileIn(AppDir), &why);
        if (!m_server) {
            m_terminate = true;
            return {Failure{QStringLiteral("链接数据库失败\n") + why, why}};
        }
        // The server's tables are kept by the server's own upgrade.
    } else if (!UpgradeMainDatabase(DataSourceOf(ConnectionString), failure, m_upgradeNotice)) {
        // A database of an earlier version is brought to this one first.
        m_terminate = true;
        return {failure};
    }
    // The program's imports and previews write where its data is.
    setImportServer(m_server);
    // A failure here does not return: the steps below still run and add their own failures, all
    // collected for the caller.
    if (!connected() && !open(MainConnection, false, failure).isOpen()) {
        // For a server the text follows the heading in the message; for a file it becomes the
        // detail.
        failures << (m_server ? Failure{QStringLiteral("链接数据库失败\n") + failure.message, failure.errorText}
                              : Failure{QStringLiteral("链接数据库失败"), failure.message});
        m_terminate = true;
    }
    // The flag column shows the three flags as dots: it orders by them.
    m_qryGrxx->setSortExpression(0, m_server ? serverGrxxFlagOrder() : GrxxFlagOrder());

    DisplayNames = THash();
    QString error;
    // Without a connection the load is not tried, and the detail reads "no connection".
    if (!connected() || !LoadDisplayNames(ADOConnection(), DisplayNames, &error)) {
        failures << Failure{QStringLiteral("无法打开数据表字段名称表"),
                            error.isEmpty() ? QStringLiteral("no connection") : error};
        m_terminate = true;
    }

    // Cleared before the code thread runs, since InitAllCode reports only through m_failure; what
    // it holds afterwards came from that run.
    m_failure = {};
    taskRunner().run([this](TaskReporter &reporter) { return new TInitAllCodeThread(*this, reporter); });
    if (!m_failure.message.isEmpty())
        failures << m_failure;
    return failures;
}

bool TDataM::InitAllCode()
{
    // Qt SQL connections belong to the thread that opened them.
    const QString name = QStringLiteral("kvam-code-%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    Failure failure;
    QString error;
    bool ok;
    {
        // Read-only, and held only in this block, so the handle is gone before closeSqlite removes
        // the connection.
        QSqlDatabase db = open(name, true, failure);
        // The version before the codes: an upgrade between the two reads
        // asks for a restart rather than going unseen.
        ok = db.isOpen() && m_codes.start(db, failure) && LoadCodeCache(db, &error);
    }
    closeSqlite(name);
    if (!ok) {
        m_failure = {QStringLiteral("初始化代码信息时出错，请重新启动程序"),
                     error.isEmpty() ? failure.message + QLatin1Char(' ') + failure.errorText : error};
        m_terminate = true;
    }
    return ok;
}

QSqlDatabase TDataM::open(const QString &name, bool readOnly, Failure &failure) const
{
    // readOnly applies only to the SQLite file; a server connection opens the same way either way.
    if (m_server)
        return ServerConnection::openOurs(name, *m_server, {}, failure);
    QString error;
    QSqlDatabase db = openSqlite(name, DataSourceOf(ConnectionString), {.readOnly = readOnly}, &error);
    if (!db.isOpen())
        failure = {error, error};
    return db;
}

bool TDataM::reconnect(QString *error)
{
    if (connected())
        return true;
    Failure failure;
    if (open(MainConnection, false, failure).isOpen())
        return true;
    if (error)
        *error = failure.message;
    return false;
}

bool TDataM::connected() const
{
    // True only when the named connection exists and is open.
    return QSqlDatabase::contains(MainConnection) && QSqlDatabase::database(MainConnection, false).isOpen();
}

QSqlDatabase TDataM::ADOConnection() const { return QSqlDatabase::database(MainConnection, false); }

QSqlQuery TDataM::qryOperator() const { return QSqlQuery(ADOConnection()); }

bool TDataM::isGrxxOpen() const { return m_qryGrxx->isOpen(); }

bool TDataM::OpenGrxxTable()
{
    m_qryGrxx->close();
    m_grxxLines.clear();
    // For a server, codes that are no longer current stop the open with m_failure set; a local
    // file always counts as current.
    if (!codesCurrent(m_failure))
        return false;
    CurrentSelection selection = CurrentSelection::fromFile(QueryConFile);
    const QString statement = grxxStatement(selection);
    // grxxStatement has already put the selection's message in m_failure.
    if (statement.isEmpty())
        return false;
    QString error;
    std::shared_ptr<ServerGrxxDecoder> decoding;
    // Only a server connection gets a decoder; for a local file decoding stays null.
    if (m_server && connected()) {
        QSqlDatabase db = ADOConnection();
        decoding = std::make_shared<ServerGrxxDecoder>();
        if (!decoding->load(db, &error)) {
            m_failure = {QStringLiteral("打开个人基本情况信息时出错，请重新启动程序！"), error};
            return false;
        }
    }
    if (!connected() || !m_qryGrxx->open(ADOConnection(), statement, &error, decoding)) {
        m_failure = {QStringLiteral("打开个人基本情况信息时出错，请重新启动程序！"),
                     error.isEmpty() ? QStringLiteral("no connection") : error};
        return false;
    }
    qryGrxxAfterOpen();
    // Captions come from DisplayNames under "grjbxx00" followed by the column name; column 0 is
    // then renamed as the flag column.
    for (int c = 0; c < m_qryGrxx->columnCount(); ++c)
        m_qryGrxx->setCaption(c, DisplayNames.Get(QStringLiteral("grjbxx00") + m_qryGrxx->columnName(c)));
    m_qryGrxx->setCaption(0, QStringLiteral("标志"));
    return true;
}

bool TDataM::codesCurrent(Failure &failure)
{
    if (!m_server || !connected())
        return true;
    QSqlDatabase db = ADOConnection();
    return m_codes.confirmCurrent(db, failure);
}

QString TDataM::grxxStatement(CurrentSelection &selection)
{
    // A condition that is not one expression the database accepts is refused
    // here, with the message every reader of the selection gives.
    QSqlDatabase db = ADOConnection();
    QString statement;
    // The server takes its WHERE from ServerSelection; the local file checks the selection against
    // the open database, or on its own when not connected, and passes the query text through
    // jetToSqlite.
    if (connected() && m_server) {
        if (const QString where = ServerSelection::where(selection, db); !where.isEmpty())
            statement = serverGrxxQueryText(where);
    } else if (connected() ? selection.verify(db) : selection.isValid()) {
        statement = jetToSqlite(GrxxQueryText(selection));
    }
    if (statement.isEmpty()) {
        m_failure = {selection.message(), selection.detail()};
        return {};
    }
    // m_grxxLines keeps GrxxQueryText's lines on both paths, even when the server statement was
    // built elsewhere.
    m_grxxLines = GrxxQueryText(selection).split(QLatin1Char('\n'));
    return statement;
}

// Each newly opened result resets ExportAll to false.
void TDataM::qryGrxxAfterOpen() { ExportAll = false; }

void TDataM::CloseAllDataSet()
{
    // The model is closed before the connection it reads from.
    m_qryGrxx->close();
    closeSqlite(MainConnection);
}

} // namespace kvam
