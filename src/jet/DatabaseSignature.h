#pragma once

#include <QString>

// What a database file is, by its first bytes and never by its name: our own
// SQLite files, the Windows edition's Jet 4 files, and what we refuse.
namespace kvam {

enum class DatabaseFileKind {
    Missing,
    Empty,
    Sqlite,
    Jet4,     // "Standard Jet DB", version 1 (Access 2000 to 2003)
    Jet3,     // "Standard Jet DB", version 0 (Access 97)
    OtherJet, // a later engine ("Standard ACE DB") or an unknown version
    Unknown,
};

DatabaseFileKind databaseFileKind(const QString &file);

inline bool isJetKind(DatabaseFileKind kind)
{
    return kind == DatabaseFileKind::Jet4 || kind == DatabaseFileKind::Jet3 || kind == DatabaseFileKind::OtherJet;
}

} // namespace kvam
