/*
 * Lists people whose identity numbers coincide once normalized, as TSV on standard output, with
 * the number of such groups as a hint on standard error. The search runs on its own reading
 * connection, closed before any output.
 */
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/ReadingDatabase.h"
#include "cli/TsvOutput.h"
#include "data/IdNumberCollisions.h"

namespace kvam::cli {

namespace {

const QString connectionName = QStringLiteral("cli-check-numbers");

int listCollisions()
{
    QString error;
    QList<IdNumberCollision> collisions;
    bool ok = false;
    {
        QSqlDatabase db = openReadingDatabase(connectionName, &error);
        ok = db.isOpen() && findIdNumberCollisions(db, collisions, &error);
    }
    closeReadingDatabase(connectionName);
    if (!ok) {
        LogError(QStringLiteral("无法检查证件号码"), error);
        return Failed;
    }
    out(tsvLine(
        {QStringLiteral("normalized"), QStringLiteral("z_zjhm"), QStringLiteral("z_xm"), QStringLiteral("z_zjlx")}));
    QString previous;
    int groups = 0;
    for (const IdNumberCollision &c : collisions) {
        // A group is counted each time normalized differs from the row before, which assumes rows
        // of one group arrive together: A, A, B counts 2.
        groups += c.normalized != previous;
        previous = c.normalized;
        out(tsvLine({c.normalized, c.zjhm, c.xm, QString::number(c.zjlx)}));
    }
    err(groups == 0 ? QStringLiteral("提示: 没有证件号码相同的人员\n")
                    : QStringLiteral("提示: %1组人员的证件号码去掉空格、统一校验码X的大小写后相同，请核对后合并\n")
                          .arg(groups));
    return Done;
}

int checkNumbers(Arguments &args)
{
    if (!args.rest().isEmpty()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] check-numbers\n"));
        return WrongUsage;
    }
    return listCollisions();
}

const Command command("check-numbers", "check-numbers", checkNumbers);

} // namespace

} // namespace kvam::cli
