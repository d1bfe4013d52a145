#include "data/WriteScope.h"

#include <QDateTime>

#include "data/DataModule.h"
#include "fb/Fb.h"

namespace data {

WriteScope::WriteScope(DataModule& db) : db_(db)
{
    if (db_.scope_)
        return;   // inside another write: that one commits or rolls back for both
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

void WriteScope::takeLock()
{
    // A waiter that finds the row changed by a write that has just committed gets an update
    // conflict; by then the row is free, so it tries again.
    for (int attempt = 0;; ++attempt) {
        try {
            fb::Query q(*tr_, QStringLiteral("update or insert into BLOKADA (ID, DATAW) values (1, :d0) matching (ID)"));
            q.bindTimestamp(0, QDateTime::currentDateTime());
            q.execute();
            return;
        } catch (const fb::Error& e) {
            if (e.isUnknownTable() && attempt == 0) {
                // A database from before the lock row: it gets its table now.
                tr_->rollback();
                db_.ksu.executeImmediate(
                    QStringLiteral("CREATE TABLE BLOKADA (ID INTEGER NOT NULL PRIMARY KEY, DATAW TIMESTAMP)"));
                tr_->start();
                continue;
            }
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
