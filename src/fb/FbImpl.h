// Private to src/fb: the Firebird interfaces behind Database, Transaction and Query.
#pragma once

#include <firebird/Interface.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "fb/Fb.h"

namespace fb::detail {

using namespace Firebird;

IMaster* master();
IProvider* provider();
IUtil* util();

struct DatabaseCore;

// Converts the exception of a failed call into fb::Error (formatted message, codes, SQLSTATE).
// On a connection the watchdog gave up, the error says which database stopped answering.
[[noreturn]] void rethrow(const FbException& e, const DatabaseCore* db = nullptr);

// A status wrapper that disposes its status.
struct Status {
    ThrowStatusWrapper w;
    Status() : w(master()->getStatus()) {}
    ~Status() { w.dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    ThrowStatusWrapper* operator&() { return &w; }
};

struct QueryCore;

// Live objects are registered with their owners so that the teardown order holds whatever
// order the C++ objects die in: cursors, statements, transactions, detach.
struct DatabaseCore {
    IAttachment* att = nullptr;
    core::Codepage none; // CHARACTER SET NONE text
    QString name; // host:path, for messages
    QString host; // the server ("" for a local file)
    // A server that stops answering must not hold the program: the watchdog aborts a call that
    // has waited longer than responseTimeout seconds (0: never; local files are not watched),
    // and with it every other connection to that server.
    int responseTimeout = 0;
    std::atomic<qint64> callSince{0}; // steady milliseconds when the running call began; 0: none
    std::atomic<bool> abandoned{false}; // aborted: the connection is gone
    std::atomic<bool> givenUp{false}; // aborted because the program gave up the work, not by time
    mutable std::atomic<bool> lost{false}; // a call failed for the network: the connection is gone
    IAttachment* watched = nullptr; // the watchdog's own reference
    // Another thread may ask the engine to stop the running call (Database::cancelRunningCall):
    // its own reference, taken and let go under the mutex, outlives a detach racing with it.
    std::mutex cancelMutex;
    IAttachment* cancelRef = nullptr;
    unsigned generation = 0; // bumped on every attach; statements re-prepare
    std::vector<struct TransactionCore*> transactions;
    std::vector<QueryCore*> queries;
};

struct TransactionCore {
    DatabaseCore* db = nullptr; // null once the database object is gone
    ITransaction* tra = nullptr;
    std::vector<QueryCore*> queries;
    void closeCursors();
    void end(bool commit); // hard commit/rollback; cursors closed first
};

// Keeps the time of one call to the server for the watchdog (nested calls count as one).
class CallTimer {
public:
    explicit CallTimer(DatabaseCore* db);
    ~CallTimer();
    CallTimer(const CallTimer&) = delete;
    CallTimer& operator=(const CallTimer&) = delete;

private:
    DatabaseCore* db_;
};

// A remote attach running on a thread of its own (the client library may wait for ever in it):
// its caller waits for `done`, for a limit, or for its server to be given up (`givenUp`); once
// it has stopped waiting (`left`), what the attach still returns is let go of on that thread.
struct PendingAttach {
    QString host;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool givenUp = false;
    bool left = false;
    IAttachment* att = nullptr;
    // The attach's failure, handed over as a copy: an exception object shared between threads
    // is counted by the C++ runtime in a way ThreadSanitizer cannot follow.
    std::optional<Error> failure;
    std::exception_ptr error; // anything else that failed
};
void watchPendingAttach(const std::shared_ptr<PendingAttach>& pending);
void unwatchPendingAttach(const std::shared_ptr<PendingAttach>& pending);

// Starts watching an attached remote database / stops before its attachment goes.
void watchDatabase(DatabaseCore* db);
void unwatchDatabase(DatabaseCore* db);
// Aborts every watched connection to `host` (givenUp: at the program's request, else by time).
void abandonWatched(const QString& host, bool givenUp);

struct QueryCore {
    DatabaseCore* db = nullptr;
    TransactionCore* tr = nullptr;
    virtual void closeCursor() = 0;
    virtual void freeStatement() = 0;
    virtual ~QueryCore() = default;
};

} // namespace fb::detail

namespace fb {
struct Database::Impl : detail::DatabaseCore {};
struct Transaction::Impl : detail::TransactionCore {};
} // namespace fb
