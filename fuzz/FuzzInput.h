#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace kvam::fuzz {

// Starts what the readers need once per process: a Qt core application
// (for the SQL driver) and a program directory in a temporary folder.
void start();

// The input written to a file of the given name in the program directory,
// replacing the previous one; the file's path.
QString writeInput(const char *name, const std::uint8_t *data, std::size_t size);

// The program directory of the process.
QString programDirectory();

} // namespace kvam::fuzz
