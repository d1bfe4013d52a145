#include "data/WriteScope.h"

#include <QDateTime>

#include "data/DataModule.h"
#include "fb/Fb.h"

namespace data {

WriteScope::WriteScope(DataModule& db) : db_(db)
{
    if (db_.scope_)
        return; // inside another write: that one commits or rolls back for both
    db_.reattachLost();
    tr_ = std::make_unique<fb::Transaction>(db_.ksu, fb::Isolation::ReadCommitted, kLockWaitSeconds);
    takeLock();
    db_.scope_ = tr_.get();
}

WriteScope::~WriteScope()
{
    if (!tr_)
        return;
    if (db_.scope_ == tr_.get())
        db_.scope_ = nullptr;
    if (!committed_) {
        try {
            tr_->rollback();
        } catch (...) {
            // A broken connection rolls back on the server's side anyway.
        }
    }
}

fb::Transaction& WriteScope::transaction()
{
    return tr_ ? *tr_ : db_.reporting();
}

void WriteScope::ensureLockRow()
{
    // The row must exist, committed, before anyone locks it: two writes that both inserted it
    // would meet on the key instead of on the lock.
    try {
        db_.ksu.executeImmediate(QStringLiteral("insert into BLOKADA (ID) select 1 from rdb$database where not exists "
                                                "(select 1 from BLOKADA where ID = 1)"));
    } catch (const fb::Error& e) {
        if (e.isUnknownTable()) {
            // A database from before the lock row: it gets its table now.
            db_.ksu.executeImmediate(
                QStringLiteral("CREATE TABLE BLOKADA (ID INTEGER NOT NULL PRIMARY KEY, DATAW TIMESTAMP)"));
            ensureLockRow();
        } else if (!e.isUniqueViolation() && !e.isLockConflict()) {
            throw; // another writer inserting it at the same moment is no error
        }
    }
}

void WriteScope::takeLock()
{
    ensureLockRow();
    // A waiter that finds the row changed by a write that has just committed gets an update
    // conflict; by then the row is free, so it tries again.
    for (int attempt = 0;; ++attempt) {
        try {
            fb::Query q(*tr_, QStringLiteral("update BLOKADA set DATAW = :d0 where ID = 1"));
            q.bindTimestamp(0, QDateTime::currentDateTime());
            q.execute();
            return;
        } catch (const fb::Error& e) {
            if (!e.isLockConflict())
                throw;
            if (e.isUpdateConflict() && attempt < 3) {
                tr_->rollback();
                tr_->start();
                continue;
            }
            throw BusyError(kBusyText.toStdString());
        }
    }
}

void WriteScope::commit()
{
    if (!tr_)
        return;
    tr_->commit();
    committed_ = true;
    if (db_.scope_ == tr_.get())
        db_.scope_ = nullptr;
}

} // namespace data
