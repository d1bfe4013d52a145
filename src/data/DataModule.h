// The two connections and their transactions (the data module of the program): the reporting
// database KSU with its one long transaction, and the loan-accounting database TARVO.
#pragma once

#include <memory>

#include "data/Settings.h"
#include "fb/Fb.h"

namespace data {

class DataModule {
public:
    DataModule();
    ~DataModule();

    fb::Database ksu;
    fb::Database tarvo;

    // Attach with explicit parameters (the connection step decides credentials and retries).
    void attachKsu(const fb::ConnectParams& p);
    void attachTarvo(const fb::ConnectParams& p);
    bool ksuConnected() const { return ksu.isAttached(); }
    bool tarvoConnected() const { return tarvo.isAttached(); }

    // IBTransaction1: read committed, started on attach, kept open for the run; while a
    // WriteScope lives, that write's own transaction; else while a ReadSnapshot lives, its
    // snapshot.
    fb::Transaction& reporting();
    // IBTransaction2: all loan-accounting reads.
    fb::Transaction& loanAccounting();

    // Commit-retaining of the reporting transaction (after every write); inside a WriteScope
    // nothing: the scope commits its work as a whole; inside a ReadSnapshot nothing either (it
    // writes nothing).
    void commitReporting();
    bool inWriteScope() const { return scope_ != nullptr; }
    // Disconnect and reconnect TARVO with its remembered parameters (import and opening).
    void reconnectTarvo();
    void disconnectAll();

    // From another thread: stops the work on both connections now. A local file's engine is
    // asked to stop its running call (the work stops at its next pulse); the connections to a
    // server (every one of the process, the work's own beside these) are given up, so that a
    // call waiting for a server that does not answer ends at once; the server rolls back what
    // they had not committed. A connection given up is attached again when next used.
    void abandonWork();
    // Attaches KSU again when its connection was given up (by abandonWork or because its server
    // did not answer); reporting() and every write do it first.
    void reattachLost();

private:
    friend class WriteScope;
    friend class ReadSnapshot;
    fb::Transaction* scope_ = nullptr;
    fb::Transaction* snapshot_ = nullptr;
    bool ksuLost_ = false; // KSU was given up and not attached again yet
    std::unique_ptr<fb::Transaction> tr1_;
    std::unique_ptr<fb::Transaction> tr2_;
};

} // namespace data
