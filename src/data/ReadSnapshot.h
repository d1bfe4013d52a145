// A run of reads of the reporting database that belong together (a period opened, a report or
// a listing made from it) taken from one committed state: a read-only snapshot transaction that
// the data module's reporting() returns while it lives. Whatever another station commits
// meanwhile (an overwriting import, a save) is seen entirely or not at all.
#pragma once

#include <memory>

namespace fb {
class Transaction;
}

namespace data {

class DataModule;

class ReadSnapshot {
public:
    // Inside a write (WriteScope) or another snapshot it does nothing: that one is already one state.
    explicit ReadSnapshot(DataModule& db); // throws fb::Error
    ~ReadSnapshot(); // ends the snapshot
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    DataModule& db_;
    std::unique_ptr<fb::Transaction> tr_; // null when nested
};

} // namespace data
