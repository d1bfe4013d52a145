#include "fb/FbImpl.h"

#include <ibase.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace fb {

using namespace detail;

// ---- Error -----------------------------------------------------------------------------

Error::Error(const QString& message, long code, QString sqlState, std::vector<long> codes, int osError)
    : std::runtime_error(message.toStdString()), message_(message), code_(code), sqlState_(std::move(sqlState)),
      codes_(std::move(codes)), osError_(osError)
{
    if (codes_.empty() && code_ != 0)
        codes_.push_back(code_);
}

bool Error::hasCode(long iscCode) const
{
    return std::find(codes_.begin(), codes_.end(), iscCode) != codes_.end();
}

bool Error::isLockConflict() const
{
    return hasCode(isc_lock_conflict) || hasCode(isc_lock_timeout) || hasCode(isc_deadlock) || isUpdateConflict();
}

bool Error::isUpdateConflict() const
{
    return hasCode(isc_update_conflict) && !hasCode(isc_lock_timeout);
}

bool Error::isUnknownTable() const
{
    return hasCode(isc_dsql_relation_err);
}

bool Error::isUniqueViolation() const
{
    return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup);
}

bool Error::isNetworkError() const
{
    return hasCode(isc_network_error) || hasCode(isc_net_read_err) || hasCode(isc_net_write_err)
           || hasCode(isc_lost_db_connection) || hasCode(isc_conn_lost) || hasCode(isc_att_shutdown)
           || hasCode(isc_shutdown);
}

Error::Failure Error::failure() const
{
    if (hasCode(isc_login))
        return Failure::Login;
    // The engine's own network failures; the time limits of this layer say so in Polish already.
    if (hasCode(isc_net_connect_err) || hasCode(isc_net_lookup_err)
        || (hasCode(isc_network_error) && codes_.size() > 1))
        return Failure::Unreachable;
    if (hasCode(isc_file_in_use) || hasCode(isc_already_opened) || hasCode(isc_lock_dir_access))
        return Failure::InUse;
    if (isLockConflict())
        return Failure::LockConflict;
    if (hasCode(isc_io_error)) {
        switch (osError_) {
        case EEXIST: return Failure::FileExists;
        case ENOENT: return Failure::FileMissing;
        case EACCES:
        case EPERM:
        case EROFS: return Failure::NoAccess;
        case EAGAIN:
        case EBUSY: return Failure::InUse;
        default: break;
        }
    }
    return Failure::Other;
}

QString ConnectParams::databaseName() const
{
    return host.isEmpty() ? path : host + QLatin1Char(':') + path;
}

namespace detail {

IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

IProvider* provider()
{
    // Kept for the life of the process; the client library cleans up at exit.
    static IProvider* p = master()->getDispatcher();
    return p;
}

IUtil* util()
{
    static IUtil* u = master()->getUtilInterface();
    return u;
}

void rethrow(const FbException& e, const DatabaseCore* db)
{
    if (db && db->abandoned && db->givenUp)
        throw Error(QStringLiteral("Połączenie z bazą danych %1 zostało przerwane.").arg(db->name), isc_network_error);
    if (db && db->abandoned)
        throw Error(QStringLiteral("Serwer bazy danych %1 nie odpowiadał przez %2 s, więc połączenie z nim przerwano.\r"
                                   "Sprawdź serwer i sieć, a potem spróbuj ponownie.")
                        .arg(db->name)
                        .arg(db->responseTimeout),
                    isc_network_error);
    IStatus* st = e.getStatus();
    std::vector<char> buf(8192);
    util()->formatStatus(buf.data(), unsigned(buf.size()) - 1, st);
    QString message = QString::fromUtf8(buf.data()).trimmed();

    std::vector<long> codes;
    int osError = 0;
    const ISC_STATUS* v = st->getErrors();
    for (int i = 0; v && v[i] != isc_arg_end && i < ISC_STATUS_LENGTH;) {
        const ISC_STATUS arg = v[i];
        if (arg == isc_arg_gds && i + 1 < ISC_STATUS_LENGTH)
            codes.push_back(long(v[i + 1]));
        if (arg == isc_arg_unix && i + 1 < ISC_STATUS_LENGTH && osError == 0)
            osError = int(v[i + 1]);
        i += (arg == isc_arg_cstring) ? 3 : 2;
    }
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, v);
    const long first = codes.empty() ? 0 : codes.front();
    Error error(message, first, QString::fromLatin1(state), std::move(codes), osError);
    if (db && error.isNetworkError())
        db->lost = true;
    throw error;
}

void TransactionCore::closeCursors()
{
    for (QueryCore* q : queries)
        q->closeCursor();
}

void TransactionCore::end(bool commit)
{
    if (!tra)
        return;
    closeCursors();
    Status st;
    try {
        CallTimer timer(db);
        if (commit)
            tra->commit(&st);
        else
            tra->rollback(&st);
        tra = nullptr;
    } catch (const FbException& e) {
        // A failed commit leaves the transaction active; keep it so the caller can roll back.
        if (!commit || (db && db->abandoned)) {
            tra->release();
            tra = nullptr;
        }
        rethrow(e, db);
    }
}

} // namespace detail

// ---- Database ----------------------------------------------------------------------------

Database::Database() : d_(std::make_unique<Impl>()) {}

Database::~Database()
{
    try {
        detach();
    } catch (...) {
        // Nothing sensible to do while tearing down.
    }
    for (TransactionCore* t : d_->transactions)
        t->db = nullptr;
    for (QueryCore* q : d_->queries)
        q->db = nullptr;
}

namespace {

IXpbBuilder* buildDpb(const ConnectParams& p, bool forCreate, ThrowStatusWrapper* st)
{
    IXpbBuilder* dpb = util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    // Always name the user: the embedded engine otherwise takes the OS account.
    if (!p.user.isEmpty())
        dpb->insertString(st, isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty())
        dpb->insertString(st, isc_dpb_password, p.password.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    // No host means the embedded engine only: without this a failed local open falls through to
    // the loopback provider, i.e. a login at a running local server, which delays failed logins.
    if (p.host.isEmpty())
        dpb->insertString(st, isc_dpb_config, "Providers=Engine12");
    else if (p.connectTimeout > 0)
        dpb->insertInt(st, isc_dpb_connect_timeout, p.connectTimeout);
    if (forCreate) {
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
        dpb->insertString(st, isc_dpb_set_db_charset, p.databaseCharset.toLatin1().constData());
        if (!p.forcedWrites)
            dpb->insertInt(st, isc_dpb_force_write, 0);
    }
    return dpb;
}

Error noAnswerWithin(const ConnectParams& p)
{
    return Error(QStringLiteral("Serwer bazy danych %1 nie odpowiedział w ciągu %2 s.")
                     .arg(p.databaseName())
                     .arg(p.connectTimeout),
                 isc_network_error);
}

std::atomic<int> leftBehind{0}; // attaches still waiting after their callers gave them up

// The client library's own connect limit covers only the first exchange with the server: one that
// stops answering after it (half way through the login or the opening of the file) holds the
// attach for ever. So a remote attach runs on a thread of its own; its caller waits at most
// connectTimeout, or until the server is given up (abandonServer, a connection to it that went
// silent), and then leaves it behind.
IAttachment* attachWithin(const ConnectParams& p, bool create, const QByteArray& name, const QByteArray& dpb)
{
    auto pending = std::make_shared<PendingAttach>();
    pending->host = p.host;
    watchPendingAttach(pending);
    std::thread([pending, create, name, dpb] {
        IAttachment* att = nullptr;
        std::optional<Error> failure;
        std::exception_ptr error;
        try {
            Status st;
            const auto* buf = reinterpret_cast<const unsigned char*>(dpb.constData());
            att = create ? provider()->createDatabase(&st, name.constData(), unsigned(dpb.size()), buf)
                         : provider()->attachDatabase(&st, name.constData(), unsigned(dpb.size()), buf);
        } catch (const FbException& e) {
            try {
                rethrow(e);
            } catch (const Error& err) {
                failure = err;
            } catch (...) {
                error = std::current_exception();
            }
        }
        std::unique_lock<std::mutex> lock(pending->mutex);
        if (pending->left) {
            lock.unlock();
            --leftBehind;
            if (att) {
                Status st;
                try {
                    att->detach(&st);
                } catch (const FbException&) {
                    att->release();
                }
            }
            return;
        }
        pending->att = att;
        pending->failure = std::move(failure);
        pending->error = error;
        pending->done = true;
        pending->cv.notify_all();
    }).detach();

    bool done = false;
    bool givenUp = false;
    IAttachment* att = nullptr;
    std::optional<Error> failure;
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(pending->mutex);
        pending->cv.wait_for(lock, std::chrono::seconds(p.connectTimeout),
                             [&] { return pending->done || pending->givenUp; });
        done = pending->done;
        givenUp = pending->givenUp;
        att = pending->att;
        failure = pending->failure;
        error = pending->error;
        pending->left = !done;
        if (pending->left)
            ++leftBehind;
    }
    unwatchPendingAttach(pending);
    if (!done && givenUp)
        throw Error(QStringLiteral("Połączenie z bazą danych %1 zostało przerwane.").arg(p.databaseName()),
                    isc_network_error);
    if (!done)
        throw noAnswerWithin(p);
    if (failure)
        throw Error(*failure);
    if (error)
        std::rethrow_exception(error);
    return att;
}

void openAttachment(Database::Impl* d, const ConnectParams& p, bool create)
{
    Status st;
    IXpbBuilder* dpb = nullptr;
    const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    try {
        dpb = buildDpb(p, create, &st);
        const QByteArray name = p.databaseName().toUtf8();
        const unsigned len = dpb->getBufferLength(&st);
        const unsigned char* buf = dpb->getBuffer(&st);
        if (!p.host.isEmpty() && p.connectTimeout > 0) {
            const QByteArray bytes(reinterpret_cast<const char*>(buf), qsizetype(len));
            dpb->dispose();
            dpb = nullptr;
            try {
                d->att = attachWithin(p, create, name, bytes);
            } catch (const Error& e) {
                // The library's own limit on the first exchange says it in its words.
                if (!e.isNetworkError() || started.elapsed() < qint64(p.connectTimeout) * 1000 - 200)
                    throw;
                throw noAnswerWithin(p);
            }
        } else {
            d->att = create ? provider()->createDatabase(&st, name.constData(), len, buf)
                            : provider()->attachDatabase(&st, name.constData(), len, buf);
        }
        d->none = p.noneCodepage;
        d->name = p.databaseName();
        d->host = p.host;
        d->givenUp = false;
        d->responseTimeout = p.host.isEmpty() ? 0 : p.responseTimeout;
        d->abandoned = false;
        d->lost = false;
        if (dpb)
            dpb->dispose();
        ++d->generation;
    } catch (const FbException& e) {
        if (dpb)
            dpb->dispose();
        // A server that accepted the connection and then said nothing.
        if (!p.host.isEmpty() && p.connectTimeout > 0 && started.elapsed() >= qint64(p.connectTimeout) * 1000 - 200)
            throw Error(QStringLiteral("Serwer bazy danych %1 nie odpowiedział w ciągu %2 s.")
                            .arg(p.databaseName())
                            .arg(p.connectTimeout),
                        isc_network_error);
        rethrow(e);
    }
    watchDatabase(d);
    std::lock_guard<std::mutex> lock(d->cancelMutex);
    d->att->addRef();
    d->cancelRef = d->att;
}

void dropCancelRef(DatabaseCore* d)
{
    std::lock_guard<std::mutex> lock(d->cancelMutex);
    if (d->cancelRef) {
        d->cancelRef->release();
        d->cancelRef = nullptr;
    }
}

} // namespace

int attachesLeftBehind()
{
    return leftBehind.load();
}

void Database::cancelRunningCall() noexcept
{
    std::lock_guard<std::mutex> lock(d_->cancelMutex);
    if (!d_->cancelRef)
        return;
    IStatus* status = master()->getStatus();
    CheckStatusWrapper st(status);
    d_->cancelRef->cancelOperation(&st, fb_cancel_raise);
    status->dispose();
}

void Database::attach(const ConnectParams& params)
{
    detach();
    params_ = params;
    openAttachment(d_.get(), params, false);
}

void Database::create(const ConnectParams& params)
{
    detach();
    params_ = params;
    openAttachment(d_.get(), params, true);
}

namespace {

// Everything that hangs on the attachment goes first: cursors, statements, transactions.
void releaseDependents(Database::Impl* d)
{
    for (QueryCore* q : d->queries) {
        q->closeCursor();
        q->freeStatement();
    }
    for (TransactionCore* t : d->transactions) {
        try {
            t->end(false);
        } catch (const Error&) {
            // The rollback of a broken connection may fail; the handle is released anyway.
        }
    }
}

} // namespace

void Database::detach()
{
    if (!d_->att)
        return;
    releaseDependents(d_.get());
    Status st;
    try {
        CallTimer timer(d_.get());
        d_->att->detach(&st);
        d_->att = nullptr;
        unwatchDatabase(d_.get());
        dropCancelRef(d_.get());
    } catch (const FbException& e) {
        d_->att->release();
        d_->att = nullptr;
        unwatchDatabase(d_.get());
        dropCancelRef(d_.get());
        if (d_->abandoned || d_->lost)
            return; // nothing left to let go of on the server's side
        rethrow(e, d_.get());
    }
}

bool Database::isAttached() const
{
    return d_->att != nullptr;
}

bool Database::isLost() const
{
    return d_->att != nullptr && (d_->abandoned || d_->lost);
}

void abandonServer(const QString& host) noexcept
{
    if (!host.isEmpty())
        abandonWatched(host, true);
}

void Database::drop()
{
    if (!d_->att)
        throw Error(QStringLiteral("Database not attached"));
    releaseDependents(d_.get());
    Status st;
    try {
        d_->att->dropDatabase(&st);
        d_->att = nullptr;
        unwatchDatabase(d_.get());
        dropCancelRef(d_.get());
    } catch (const FbException& e) {
        rethrow(e, d_.get());
    }
}

void Database::executeImmediate(const QString& sql)
{
    if (!d_->att)
        throw Error(QStringLiteral("Database not attached"));
    Transaction tr(*this);
    const QByteArray text = sql.toUtf8();
    Status st;
    try {
        CallTimer timer(d_.get());
        d_->att->execute(&st, tr.impl()->tra, unsigned(text.size()), text.constData(), 3, nullptr, nullptr, nullptr,
                         nullptr);
    } catch (const FbException& e) {
        rethrow(e, d_.get());
    }
    tr.commit();
}

// ---- Transaction ---------------------------------------------------------------------------

Transaction::Transaction(Database& db, Isolation isolation, int lockTimeout)
    : db_(db), isolation_(isolation), lockTimeout_(lockTimeout), d_(std::make_unique<Impl>())
{
    d_->db = db.impl();
    d_->db->transactions.push_back(d_.get());
    try {
        if (db.isAttached())
            start();
    } catch (...) {
        // No destructor runs for an object whose constructor threw: the database must not keep it.
        auto& v = d_->db->transactions;
        v.erase(std::remove(v.begin(), v.end(), d_.get()), v.end());
        throw;
    }
}

Transaction::~Transaction()
{
    try {
        d_->end(false);
    } catch (...) {
    }
    for (QueryCore* q : d_->queries)
        q->tr = nullptr;
    if (d_->db) {
        auto& v = d_->db->transactions;
        v.erase(std::remove(v.begin(), v.end(), d_.get()), v.end());
    }
}

void Transaction::start()
{
    if (d_->tra)
        return;
    if (!d_->db || !d_->db->att)
        throw Error(QStringLiteral("Database not attached"));
    Status st;
    IXpbBuilder* tpb = nullptr;
    try {
        tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&st, isolation_ == Isolation::ReadOnlySnapshot ? isc_tpb_read : isc_tpb_write);
        if (isolation_ == Isolation::Snapshot || isolation_ == Isolation::ReadOnlySnapshot) {
            tpb->insertTag(&st, isc_tpb_concurrency);
        } else {
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, isc_tpb_rec_version);
        }
        if (lockTimeout_ == 0) {
            tpb->insertTag(&st, isc_tpb_nowait);
        } else {
            tpb->insertTag(&st, isc_tpb_wait);
            if (lockTimeout_ > 0)
                tpb->insertInt(&st, isc_tpb_lock_timeout, lockTimeout_);
        }
        CallTimer timer(d_->db);
        d_->tra = d_->db->att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
    } catch (const FbException& e) {
        if (tpb)
            tpb->dispose();
        rethrow(e, d_->db);
    }
}

bool Transaction::isActive() const
{
    return d_->tra != nullptr;
}

void Transaction::commit()
{
    d_->end(true);
}

void Transaction::rollback()
{
    d_->end(false);
}

void Transaction::commitRetaining()
{
    if (!d_->tra)
        return;
    Status st;
    try {
        CallTimer timer(d_->db);
        d_->tra->commitRetaining(&st);
    } catch (const FbException& e) {
        rethrow(e, d_->db);
    }
}

void Transaction::rollbackRetaining()
{
    if (!d_->tra)
        return;
    Status st;
    try {
        CallTimer timer(d_->db);
        d_->tra->rollbackRetaining(&st);
    } catch (const FbException& e) {
        rethrow(e, d_->db);
    }
}

} // namespace fb
