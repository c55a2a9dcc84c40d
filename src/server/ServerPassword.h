#pragma once

#include "server/ServerConfig.h"

#include <QString>
#include <functional>

namespace kvam {

// The server password of this run. Where libpq finds none (no ~/.pgpass, no
// PGPASSWORD) and the server wants one, the clerk is asked once per run
// through the question the program installed; what was given is kept for
// the run's other connections (the row loader's, the code cache's), never
// written anywhere.
class ServerPassword {
public:
    // Shows text under caption and returns what was typed; empty when the
    // clerk gave nothing or cannot be asked.
    using Question = std::function<QString(const QString &text, const QString &caption)>;

    // The programs ask through their Ui; without a question nobody is asked
    // (tests give their passwords themselves).
    static void setQuestion(Question question);
    // The password that opened a connection in this run; empty before.
    static QString remembered();
    static void remember(const QString &password);
    // Asks once per run, on the main thread only; empty when not asked or
    // when the clerk gave none.
    static QString ask(const ServerConfig &config);
    // Forgets the password and that it was asked for.
    static void reset();
};

} // namespace kvam
