// Private to src/fb: the Firebird interfaces behind Database, Transaction and Query.
#pragma once

#include <firebird/Interface.h>

#include <vector>

#include "fb/Fb.h"

namespace fb::detail {

using namespace Firebird;

IMaster* master();
IProvider* provider();
IUtil* util();

// Converts the exception of a failed call into fb::Error (formatted message, codes, SQLSTATE).
[[noreturn]] void rethrow(const FbException& e);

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
    core::Codepage none;                    // CHARACTER SET NONE text
    unsigned generation = 0;                // bumped on every attach; statements re-prepare
    std::vector<struct TransactionCore*> transactions;
    std::vector<QueryCore*> queries;
};

struct TransactionCore {
    DatabaseCore* db = nullptr;             // null once the database object is gone
    ITransaction* tra = nullptr;
    std::vector<QueryCore*> queries;
    void closeCursors();
    void end(bool commit);                  // hard commit/rollback; cursors closed first
};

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
