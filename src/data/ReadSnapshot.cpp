#include "data/ReadSnapshot.h"

#include "data/DataModule.h"
#include "fb/Fb.h"

namespace data {

ReadSnapshot::ReadSnapshot(DataModule& db) : db_(db)
{
    if (db_.scope_ || db_.snapshot_)
        return;
    db_.reattachLost();
    tr_ = std::make_unique<fb::Transaction>(db_.ksu, fb::Isolation::ReadOnlySnapshot);
    tr_->start();
    db_.snapshot_ = tr_.get();
}

ReadSnapshot::~ReadSnapshot()
{
    if (!tr_)
        return;
    if (db_.snapshot_ == tr_.get())
        db_.snapshot_ = nullptr;
    try {
        tr_->commit();
    } catch (...) {
        // Nothing was written: a broken connection loses nothing.
    }
}

} // namespace data
