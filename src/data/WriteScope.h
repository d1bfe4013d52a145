// One all-or-nothing write of the user's data on the reporting database (an import, a save of a
// period): a transaction of its own that first takes the one row of BLOKADA, so that two such
// writes on one database never mix, and that is committed whole or rolled back whole. While it
// lives, the data module's reporting() is this transaction and commitReporting() waits for its end.
#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

namespace fb {
class Transaction;
}

namespace data {

class DataModule;

// Another import or save of the same reporting database holds the lock.
class BusyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const QString kBusyText = QStringLiteral(
    "Baza danych TarvoRS jest w tej chwili zapisywana przez inny import lub zapis (na innym stanowisku albo w innym "
    "oknie programu).\rSpróbuj ponownie, gdy tamta praca się zakończy.");

class WriteScope {
public:
    // Seconds a write waits for the lock (and for any row another transaction holds) before it
    // gives up with BusyError.
    static constexpr int kLockWaitSeconds = 3;

    explicit WriteScope(DataModule& db); // throws BusyError, fb::Error
    ~WriteScope(); // not committed: rolled back, nothing of it stays
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    void commit(); // everything at once; throws fb::Error and then stays uncommitted
    fb::Transaction& transaction();

private:
    void ensureLockRow();
    void takeLock();
    DataModule& db_;
    std::unique_ptr<fb::Transaction> tr_; // null for a scope inside another: the outer one decides
    bool committed_ = false;
};

} // namespace data
