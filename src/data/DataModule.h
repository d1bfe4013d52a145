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

private:
    friend class WriteScope;
    friend class ReadSnapshot;
    fb::Transaction* scope_ = nullptr;
    fb::Transaction* snapshot_ = nullptr;
    std::unique_ptr<fb::Transaction> tr1_;
    std::unique_ptr<fb::Transaction> tr2_;
};

} // namespace data
