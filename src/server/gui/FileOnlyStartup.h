#pragma once

namespace kvam {

// At start-up of the desktop program, before anything opens the database:
// where data/server.conf names a server, asks (caption "选择") whether to go
// on with the file. False when the clerk declines: the program ends.
bool confirmFileOnlyAtStart();

} // namespace kvam
