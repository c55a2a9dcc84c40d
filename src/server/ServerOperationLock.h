#pragma once

#include "app/Failure.h"

#include <QSqlDatabase>
#include <QString>

namespace kvam {

// Only one import, code upgrade or migration at a time on one server
// database: a session-level advisory lock, which the server frees itself
// when the connection drops, and a row naming its holder for the message
// that a second one gets (a database still empty has no row: a push holds
// the lock alone). Use it outside a transaction: the row is written at once,
// so that others can read it.
class ServerOperationLock {
public:
    explicit ServerOperationLock(QSqlDatabase db);
    ~ServerOperationLock();
    ServerOperationLock(const ServerOperationLock &) = delete;
    ServerOperationLock &operator=(const ServerOperationLock &) = delete;

    // Takes the lock for operation ("导入数据" …) run by program; false with
    // failure naming who holds it when another connection does.
    bool acquire(const QString &operation, const QString &program, Failure &failure);
    void release();
    bool isHeld() const { return m_held; }

private:
    QSqlDatabase m_db;
    bool m_held = false;
};

} // namespace kvam
