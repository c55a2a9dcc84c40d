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
    // The flag column shows the three flags as dots: it orders by them.
    m_qryGrxx->setSortExpression(0, GrxxFlagOrder());
}

TDataM::~TDataM()
{
    m_qryGrxx->close();
    closeSqlite(MainConnection);
}

QList<Failure> TDataM::DataModuleCreate()
{
    QList<Failure> failures;
    closeSqlite(MainConnection);
    // A database of an earlier version is brought to this one first.
    Failure failure;
    m_upgradeNotice.clear();
    if (!UpgradeMainDatabase(DataSourceOf(ConnectionString), failure, m_upgradeNotice)) {
        m_terminate = true;
        return {failure};
    }
    QString error;
    if (!reconnect(&error)) {
        failures << Failure{QStringLiteral("链接数据库失败"), error};
        m_terminate = true;
    }

    DisplayNames = THash();
    error.clear();
    if (!connected() || !LoadDisplayNames(ADOConnection(), DisplayNames, &error)) {
        failures << Failure{QStringLiteral("无法打开数据表字段名称表"),
                            error.isEmpty() ? QStringLiteral("no connection") : error};
        m_terminate = true;
    }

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
    QString error;
    bool ok;
    {
        QSqlDatabase db = openSqlite(name, DataSourceOf(ConnectionString), {.readOnly = true}, &error);
        ok = db.isOpen() && LoadCodeCache(db, &error);
    }
    closeSqlite(name);
    if (!ok) {
        m_failure = {QStringLiteral("初始化代码信息时出错，请重新启动程序"), error};
        m_terminate = true;
    }
    return ok;
}

bool TDataM::reconnect(QString *error)
{
    if (connected())
        return true;
    return openSqlite(MainConnection, DataSourceOf(ConnectionString), {}, error).isOpen();
}

bool TDataM::connected() const
{
    return QSqlDatabase::contains(MainConnection) && QSqlDatabase::database(MainConnection, false).isOpen();
}

QSqlDatabase TDataM::ADOConnection() const { return QSqlDatabase::database(MainConnection, false); }

QSqlQuery TDataM::qryOperator() const { return QSqlQuery(ADOConnection()); }

bool TDataM::isGrxxOpen() const { return m_qryGrxx->isOpen(); }

bool TDataM::OpenGrxxTable()
{
    m_qryGrxx->close();
    m_grxxLines.clear();
    CurrentSelection selection = CurrentSelection::fromFile(QueryConFile);
    // A condition that is not one expression the database accepts is refused
    // here, with the message every reader of the selection gives.
    if (!(connected() ? selection.verify(ADOConnection()) : selection.isValid())) {
        m_failure = {selection.message(), selection.detail()};
        return false;
    }
    const QString text = GrxxQueryText(selection);
    m_grxxLines = text.split(QLatin1Char('\n'));
    QString error;
    if (!connected() || !m_qryGrxx->open(ADOConnection(), jetToSqlite(text), &error)) {
        m_failure = {QStringLiteral("打开个人基本情况信息时出错，请重新启动程序！"),
                     error.isEmpty() ? QStringLiteral("no connection") : error};
        return false;
    }
    qryGrxxAfterOpen();
    for (int c = 0; c < m_qryGrxx->columnCount(); ++c)
        m_qryGrxx->setCaption(c, DisplayNames.Get(QStringLiteral("grjbxx00") + m_qryGrxx->columnName(c)));
    m_qryGrxx->setCaption(0, QStringLiteral("标志"));
    return true;
}

void TDataM::qryGrxxAfterOpen() { ExportAll = false; }

void TDataM::CloseAllDataSet()
{
    m_qryGrxx->close();
    closeSqlite(MainConnection);
}

} // namespace kvam
