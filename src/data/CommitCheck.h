// A write whose commit lost its connection (the server's answer never came, the network froze):
// the server may have stored it or not. A new connection finds out which.
#pragma once

#include <QtGlobal>

#include <functional>

#include "fb/Fb.h"

namespace data {

// The write's connection and transaction as the server numbers them, read inside the write
// before its commit.
struct WriteMark {
    qint64 attachment = 0;
    qint64 transaction = 0;
};
WriteMark markOf(fb::Transaction& tr);

enum class CommitFate {
    Stored,
    NotStored,
    Unknown, // the server could not be asked, or it still held the write when the look gave up
};

// Seconds the look may take at most for its connection and for each answer.
inline constexpr int kLookSeconds = 5;

// Connects again through `params` (its time limits cut to kLookSeconds), makes sure that the
// write's transaction has ended on the server (it asks the server to end the write's old
// connection when that one is still there), then asks `stored` in a new transaction whether the
// write is in the database. Never throws an fb::Error: what cannot be asked is Unknown.
CommitFate lookForCommit(const fb::ConnectParams& params, const WriteMark& mark,
                         const std::function<bool(fb::Transaction&)>& stored);

} // namespace data
