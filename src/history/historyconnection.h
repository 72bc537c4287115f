#pragma once
// Where the transfer history is kept, from the settings' one value: empty
// for the SQLite file beside the settings, a file path for another SQLite
// file, or a PostgreSQL address that several PCs share:
//   postgresql://USER:PASSWORD@HOST:PORT/DATABASE
//   postgresql:///DATABASE?host=/run/postgresql   (a Unix socket's folder)
#include <QString>

#include <optional>

namespace marbolt {

struct HistoryConnection {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString file;  // SQLite
    // PostgreSQL: host is a name, an address or a socket's folder.
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    int connectTimeoutSeconds = 5;
    bool operator==(const HistoryConnection &) const = default;
};

// The history's place for a setting; defaultFile stands for an empty one.
// nullopt, with why in error, for a value that cannot be meant.
std::optional<HistoryConnection> parseHistorySetting(const QString &setting, const QString &defaultFile,
                                                     QString *error = nullptr);

// The place as a message names it: the file, or "postgresql://user@host:port/db"
// (never the password).
QString describe(const HistoryConnection &connection);

// "marbolt-history.sqlite" in the settings file's folder: the history
// when the settings name none.
QString defaultHistoryFile(const QString &settingsFile);

}  // namespace marbolt
