// The watchdog of remote connections: a server (or a network) that stops answering leaves the
// client library waiting for ever. One thread looks at every watched database four times a
// second and aborts the connection of a call that has waited longer than its limit
// (fb_cancel_abort closes the client's side at once), and every other connection to that server;
// the waiting call then fails with an error that names the database.
#include "fb/FbImpl.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fb::detail {

namespace {

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Watchdog {
public:
    static Watchdog& instance()
    {
        static Watchdog w;
        return w;
    }

    void watch(DatabaseCore* db)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Its own reference keeps the attachment alive while the watchdog may touch it, even
        // once a detach has let go of the program's one.
        db->att->addRef();
        db->watched = db->att;
        watched_.push_back(db);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }

    void unwatch(DatabaseCore* db)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase(watched_, db);
        if (db->watched) {
            db->watched->release();
            db->watched = nullptr;
        }
    }

    void watchPending(const std::shared_ptr<PendingAttach>& pending)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(pending);
    }

    void unwatchPending(const std::shared_ptr<PendingAttach>& pending)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase(pending_, pending);
    }

    void abandon(const QString& host, bool givenUp)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abandonLocked(host, givenUp);
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(250));
            const qint64 now = nowMs();
            QStringList silent;
            for (DatabaseCore* db : watched_) {
                const qint64 since = db->callSince.load();
                if (since == 0 || db->abandoned || db->responseTimeout <= 0 || !db->watched)
                    continue;
                if (now - since >= qint64(db->responseTimeout) * 1000)
                    silent << db->host;
            }
            // A server silent on one connection is silent on the others: what the program does
            // next (a rollback, a detach, the work beside) must not wait for it once more.
            for (const QString& host : silent)
                abandonLocked(host, false);
        }
    }

    void abandonLocked(const QString& host, bool givenUp)
    {
        for (const auto& pending : pending_) {
            if (pending->host != host)
                continue;
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->givenUp = true;
            pending->cv.notify_all();
        }
        // Every connection to the server is marked before the first is cancelled: the call woken
        // by its cancel must find the others given up already.
        std::vector<DatabaseCore*> cancelled;
        for (DatabaseCore* db : watched_) {
            if (db->host != host || db->abandoned || !db->watched)
                continue;
            db->givenUp = givenUp;
            db->abandoned = true;
            cancelled.push_back(db);
        }
        for (DatabaseCore* db : cancelled) {
            IStatus* status = master()->getStatus();
            CheckStatusWrapper st(status);
            db->watched->cancelOperation(&st, fb_cancel_abort);
            status->dispose();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<DatabaseCore*> watched_;
    std::vector<std::shared_ptr<PendingAttach>> pending_;
    std::thread thread_;
    bool stop_ = false;
};

} // namespace

CallTimer::CallTimer(DatabaseCore* db) : db_(db)
{
    if (db_ && db_->responseTimeout > 0) {
        qint64 expected = 0;
        if (!db_->callSince.compare_exchange_strong(expected, nowMs()))
            db_ = nullptr; // an outer call is already timed
    } else {
        db_ = nullptr;
    }
}

CallTimer::~CallTimer()
{
    if (db_)
        db_->callSince = 0;
}

void watchDatabase(DatabaseCore* db)
{
    if (db->responseTimeout > 0 && db->att)
        Watchdog::instance().watch(db);
}

void unwatchDatabase(DatabaseCore* db)
{
    if (db->watched)
        Watchdog::instance().unwatch(db);
}

void watchPendingAttach(const std::shared_ptr<PendingAttach>& pending)
{
    Watchdog::instance().watchPending(pending);
}

void unwatchPendingAttach(const std::shared_ptr<PendingAttach>& pending)
{
    Watchdog::instance().unwatchPending(pending);
}

void abandonWatched(const QString& host, bool givenUp)
{
    Watchdog::instance().abandon(host, givenUp);
}

} // namespace fb::detail
