#include "data/CommitCheck.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace data {

WriteMark markOf(fb::Transaction& tr)
{
    fb::Query q(tr, QStringLiteral("select current_connection, current_transaction from rdb$database"));
    q.execute();
    WriteMark m;
    if (q.next()) {
        m.attachment = q.integer(0);
        m.transaction = q.integer(1);
    }
    return m;
}

CommitFate lookForCommit(const fb::ConnectParams& params, const WriteMark& mark,
                         const std::function<bool(fb::Transaction&)>& stored)
{
    fb::ConnectParams p = params;
    const auto cut = [](int seconds) { return seconds > 0 ? std::min(seconds, kLookSeconds) : kLookSeconds; };
    p.connectTimeout = cut(p.connectTimeout);
    p.responseTimeout = cut(p.responseTimeout);
    QElapsedTimer spent;
    spent.start();
    try {
        fb::Database db;
        db.attach(p);
        bool endAsked = false;
        for (;;) {
            fb::Transaction tr(db);
            // The monitoring tables are read once per transaction: each round has its own.
            fb::Query held(tr, QStringLiteral("select count(*) from MON$TRANSACTIONS where MON$TRANSACTION_ID = :d0"));
            held.bindInt(0, mark.transaction);
            held.execute();
            const bool stillHeld = held.next() && held.integer(0) > 0;
            held.close();
            // Once the transaction has ended its outcome is final, and a read that starts after it
            // sees it.
            if (!stillHeld)
                return stored(tr) ? CommitFate::Stored : CommitFate::NotStored;
            if (spent.elapsed() >= qint64(kLookSeconds) * 1000)
                return CommitFate::Unknown;
            if (!endAsked) {
                // The old connection's end rolls back what it had not committed; a commit that
                // reached the server before stays.
                fb::Query end(tr, QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :d0"));
                end.bindInt(0, mark.attachment);
                end.execute();
                endAsked = true;
            }
            tr.commit();
            QThread::msleep(100);
        }
    } catch (const fb::Error&) {
        return CommitFate::Unknown;
    }
}

} // namespace data
