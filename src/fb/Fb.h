// Thin RAII layer over the Firebird 3 object API. The only code that includes Firebird's headers
// is in src/fb/*.cpp; everything else speaks SQL through these classes.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "core/Codepage.h"
#include "core/Money.h"

namespace fb {

// A database error: Firebird's formatted message, its primary error code (isc_*) and SQLSTATE.
class Error : public std::runtime_error {
public:
    Error(const QString& message, long code = 0, QString sqlState = {}, std::vector<long> codes = {});
    QString message() const { return message_; }
    long code() const { return code_; } // first isc_* code of the status vector
    bool hasCode(long iscCode) const; // anywhere in the status vector
    // Another transaction holds the row: a lock conflict, a lock time-out, a deadlock or an
    // update conflict with a concurrent (possibly just committed) change.
    bool isLockConflict() const;
    bool isUpdateConflict() const; // the concurrent change was committed: retry
    bool isUnknownTable() const;
    bool isUniqueViolation() const;
    bool isNetworkError() const; // the connection to the server is gone
    QString sqlState() const { return sqlState_; }

private:
    QString message_;
    long code_;
    QString sqlState_;
    std::vector<long> codes_;
};

// Where and how to attach. An empty host means a local file opened by the embedded engine.
struct ConnectParams {
    QString host;
    QString path;
    QString user;
    QString password; // never logged or shown
    bool forcedWrites = true; // create() only: false for throw-away (test) files
    QString databaseCharset = QStringLiteral("UTF8"); // create() only: the default character set
    // Through a server only: seconds to wait for it to accept the connection, and seconds one
    // call may wait for an answer before the connection is given up (0: no limit). A legitimate
    // statement of the program takes a few seconds even on a large fund.
    int connectTimeout = 10;
    int responseTimeout = 60;
    // What CHARACTER SET NONE columns of this database hold: read with it, and text bound to
    // such a column is written in it (so a name that fitted an 8-bit column still fits).
    core::Codepage noneCodepage{};
    QString databaseName() const; // host + ":" + path, or path alone when host is empty
};

class Transaction;

class Database {
public:
    Database();
    ~Database(); // detaches (rolling back what is left open)
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void attach(const ConnectParams& params); // throws Error; detaches first when attached
    void detach(); // no-op when not attached
    bool isAttached() const;
    // From any thread: asks the engine to stop the call this connection is running, which then
    // fails with an error (a fetch or statement). When nothing runs, or when not attached, it
    // does nothing.
    void cancelRunningCall() noexcept;
    // The connection is gone: its server did not answer in time, it was given up (abandonServer)
    // or a call failed for the network. Calls fail; attach again to go on.
    bool isLost() const;
    const ConnectParams& params() const { return params_; }

    // Creates a new database file (dialect 3, default character set UTF8) and leaves it attached.
    void create(const ConnectParams& params);
    // Drops the attached database file.
    void drop();

    // Runs one statement (DDL included) in a transaction of its own and commits it.
    void executeImmediate(const QString& sql);

    struct Impl;
    Impl* impl() const { return d_.get(); }

private:
    std::unique_ptr<Impl> d_;
    ConnectParams params_;
};

enum class Isolation {
    ReadCommitted, // read committed, record version, wait: the long reporting transaction
    Snapshot, // consistent view for a run of related reads
    ReadOnlySnapshot, // the same, and any write in it fails
};

// Rolls back in its destructor unless committed. Neither copied nor moved: queries keep a
// reference to it.
class Transaction {
public:
    // lockTimeout: seconds to wait for a row another transaction holds; -1 waits as long as it
    // takes, 0 not at all (the statement fails at once with a lock conflict).
    explicit Transaction(Database& db, Isolation isolation = Isolation::ReadCommitted, int lockTimeout = -1);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start(); // (re)starts after commit/rollback; no-op when active
    bool isActive() const;
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    Database& database() const { return db_; }

    struct Impl;
    Impl* impl() const { return d_.get(); }

private:
    Database& db_;
    Isolation isolation_;
    int lockTimeout_;
    std::unique_ptr<Impl> d_;
};

// A bound parameter value. std::monostate is NULL.
using Value = std::variant<std::monostate, qint64, double, core::Money, QString, QDate, QDateTime>;

// A statement with positional parameters :d0, :d1, ... (any :name outside string literals and
// comments; a name dN binds parameter N, other names bind in order of first appearance).
// Selects open a cursor on execute(); next() moves to the following row.
class Query {
public:
    explicit Query(Transaction& tr);
    Query(Transaction& tr, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql); // closes and drops the prepared statement
    const QString& sql() const { return sql_; }

    // Parameters, by number (dN) — set before execute(); unset parameters are NULL.
    Query& bind(int n, const Value& v);
    Query& bindNull(int n) { return bind(n, std::monostate{}); }
    Query& bindInt(int n, qint64 v) { return bind(n, v); }
    Query& bindDouble(int n, double v) { return bind(n, v); }
    Query& bindMoney(int n, core::Money v) { return bind(n, v); }
    Query& bindText(int n, const QString& v) { return bind(n, v); }
    Query& bindDate(int n, const QDate& v) { return bind(n, v); }
    Query& bindTimestamp(int n, const QDateTime& v) { return bind(n, v); }
    void clearParams();

    // Executes: a select opens its cursor (call next() for each row), anything else runs.
    void execute();
    bool next(); // false at the end (cursor then closed)
    void close(); // closes an open cursor; keeps the prepared statement
    bool isOpen() const;

    // Current row access; NULL reads as 0, 0.0, an empty text or an invalid date, or as
    // nullopt from the optional readers where NULL means something else than 0.
    // Text columns: UTF8 as UTF-8, NONE and OCTETS in the database's code page (never guessed
    // from the bytes).
    int columnCount() const;
    QString columnName(int i) const; // alias as the engine reports it (upper case when unquoted)
    int columnIndex(const QString& name) const; // case-insensitive; -1 when missing
    bool isNull(int i) const;
    bool isNull(const QString& name) const { return isNull(requireIndex(name)); }

    // Text of a value: texts trimmed of CHAR padding; whole numbers as digits; scaled numerics
    // exactly in the shortest decimal form with '.' ("1234.5", "-300", "0.25"); floating point
    // in the general form of at most 15 significant digits with '.'; dates "YYYY-MM-DD";
    // timestamps "YYYY-MM-DD HH:MM:SS".
    QString text(int i) const;
    QString paddedText(int i) const; // as text(), CHAR values keep their blanks
    qint64 integer(int i) const; // scaled numerics truncate toward zero; text parsed (0 when not a number)
    core::Money money(int i) const; // exact for scaled numerics; doubles rounded half-even to 4 places
    double real(int i) const;
    QDate date(int i) const; // date part of DATE/TIMESTAMP; invalid when NULL
    QDateTime timestamp(int i) const;
    std::optional<qint64> optionalInteger(int i) const;
    std::optional<core::Money> optionalMoney(int i) const;

    QString text(const QString& name) const { return text(requireIndex(name)); }
    qint64 integer(const QString& name) const { return integer(requireIndex(name)); }
    core::Money money(const QString& name) const { return money(requireIndex(name)); }
    double real(const QString& name) const { return real(requireIndex(name)); }
    QDate date(const QString& name) const { return date(requireIndex(name)); }
    QDateTime timestamp(const QString& name) const { return timestamp(requireIndex(name)); }

    struct Impl;

private:
    int requireIndex(const QString& name) const; // throws std::out_of_range naming the column
    Transaction& tr_;
    QString sql_;
    std::unique_ptr<Impl> d_;
};

// From any thread: gives up every connection of this process to the server `host` at once. The
// client closes its side, a call waiting for an answer fails now, and the server rolls back what
// their transactions had not committed. Local files (an empty host) are not touched.
void abandonServer(const QString& host) noexcept;

// Remote attaches given up (their server went silent half way through) in which the client
// library still waits. Its clean-up at the end of the process would wait for them for ever, so a
// program that has any left ends with std::_Exit once its own work is done and its output flushed.
int attachesLeftBehind();

// SIGINT and SIGTERM for the program instead of the client library, whose own handler shuts every
// connection down at once, whatever the program is doing. Makes the library install its handlers
// now and replaces them with one that writes each signal's number (one byte) to a pipe. Returns
// the pipe's read end (non-blocking; -1 when no pipe could be made), the same on every call. Call
// it on the main thread before the first attach.
int takeOverTerminationSignals();

// The last resort after takeOverTerminationSignals: `ms` after the first termination signal,
// atDeadline(signal) runs on a thread of its own and the process ends with _Exit and the code it
// returns, whatever the program is still doing (a call that cannot be interrupted). Once per
// process; a program that ends sooner never sees it.
void setTerminationDeadline(int ms, std::function<int(int signal)> atDeadline);

// Rewrites :name parameters to '?' outside '...', "...", -- and /* */ ; returns the parameter
// numbers in order of occurrence (dN -> N; other names numbered by first appearance after the
// highest dN). Exposed for tests.
QString rewriteParameters(const QString& sql, std::vector<int>* order);

} // namespace fb
