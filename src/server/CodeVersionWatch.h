#pragma once

#include "app/Failure.h"
#include "server/ServerCodeVersion.h"

#include <QSqlDatabase>

namespace kvam {

// A program that started before a code upgrade on the server must not save
// or query with the codes it read then: it remembers the version of the code
// tables it started with and, at each save or query, learns whether another
// program has upgraded them since. On a database file it never objects: an
// upgrade there ends the program that made it, and no other one runs.
class CodeVersionWatch {
public:
    // Remembers the version db has now; false with failure when the server
    // cannot be read.
    bool start(QSqlDatabase &db, Failure &failure);
    // True while the codes are still those of start. False with failure
    // "代码已由USER于TIME升级，请重新启动程序后再操作" once they were
    // upgraded (or when the server cannot be read): do not save, restart.
    bool confirmCurrent(QSqlDatabase &db, Failure &failure) const;

    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
    qint64 m_version = 0;
};

} // namespace kvam
