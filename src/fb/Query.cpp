#include "fb/FbImpl.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fb {

using namespace detail;

namespace {

constexpr qint64 kDateOffset = 2400001; // Julian day of 1858-11-17, day 0 of ISC_DATE
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;

qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Text column bytes: UTF8 columns as UTF-8; NONE and OCTETS in the database's code page.
QString decodeText(const char* p, size_t n, unsigned charset, const core::Codepage& none)
{
    if (charset == kCharsetNone || charset == kCharsetOctets)
        return none.decode(p, qsizetype(n));
    return QString::fromUtf8(p, qsizetype(n));
}

QString exactDecimal(qint64 value, int scale)
{
    if (scale >= 0)
        return QString::number(value * pow10(scale));
    const bool negative = value < 0;
    quint64 mag = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(mag);
    const int places = -scale;
    if (digits.size() <= places)
        digits = QString(places - digits.size() + 1, QLatin1Char('0')) + digits;
    QString intPart = digits.left(digits.size() - places);
    QString frac = digits.mid(digits.size() - places);
    while (!frac.isEmpty() && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString r = intPart;
    if (!frac.isEmpty())
        r += QLatin1Char('.') + frac;
    if (negative && r != QLatin1String("0"))
        r.prepend(QLatin1Char('-'));
    return r;
}

// value * 10^scale as units of 0.0001, half-even beyond four places.
core::Money scaledToMoney(qint64 value, int scale)
{
    if (scale >= -4)
        return core::Money::fromRaw(value * pow10(4 + scale));
    const qint64 div = pow10(-4 - scale);
    qint64 q = value / div;
    const qint64 r = value % div;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    if (twice > div || (twice == div && (q % 2 != 0)))
        q += value < 0 ? -1 : 1;
    return core::Money::fromRaw(q);
}

core::Money doubleToMoney(double v)
{
    return core::Money::fromRaw(qint64(std::nearbyint(v * double(core::Money::Scale))));
}

ISC_DATE encodeDate(const QDate& d)
{
    return ISC_DATE(d.toJulianDay() - kDateOffset);
}

QDate decodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kDateOffset);
}

ISC_TIME encodeTime(const QTime& t)
{
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

QTime decodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

// Wanted input type of one parameter.
struct ParamType {
    unsigned type = 0;
    unsigned length = 0;
    int scale = 0;
    int subType = 0;
    unsigned charset = 0;
    bool operator==(const ParamType&) const = default;
};

} // namespace

struct Query::Impl : QueryCore {
    IStatement* stmt = nullptr;
    IResultSet* rs = nullptr;
    IMessageMetadata* outMeta = nullptr;
    IMessageMetadata* origIn = nullptr;
    IMessageMetadata* inMeta = nullptr;
    unsigned generation = 0;
    unsigned flags = 0;
    bool rowValid = false;

    struct Column {
        unsigned type;
        int scale;
        int subType;
        unsigned length;
        unsigned offset;
        unsigned nullOffset;
        unsigned charset;
        QString alias;
    };
    std::vector<Column> cols;
    std::vector<unsigned char> outBuf;
    std::vector<unsigned char> inBuf;
    std::vector<ParamType> inTypes;
    std::vector<int> order;
    std::vector<Value> params;
    Status status; // reused by the per-row calls

    ~Impl() override
    {
        freeStatement();
        if (tr) {
            auto& v = tr->queries;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
        if (db) {
            auto& v = db->queries;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
    }

    void closeCursor() override
    {
        rowValid = false;
        if (!rs)
            return;
        CallTimer timer(db);
        try {
            rs->close(&status);
        } catch (const FbException&) {
            rs->release();
        }
        rs = nullptr;
    }

    void freeStatement() override
    {
        closeCursor();
        for (IMessageMetadata** m : {&outMeta, &origIn, &inMeta}) {
            if (*m) {
                (*m)->release();
                *m = nullptr;
            }
        }
        inTypes.clear();
        cols.clear();
        if (stmt) {
            CallTimer timer(db);
            try {
                stmt->free(&status);
            } catch (const FbException&) {
                stmt->release();
            }
            stmt = nullptr;
        }
    }

    void prepare(const QString& sql)
    {
        if (!db || !db->att)
            throw Error(QStringLiteral("Database not attached"));
        if (!tr || !tr->tra)
            throw Error(QStringLiteral("Transaction not active"));
        freeStatement();
        const QByteArray text = rewriteParameters(sql, &order).toUtf8();
        try {
            CallTimer timer(db);
            stmt = db->att->prepare(&status, tr->tra, unsigned(text.size()), text.constData(), 3,
                                    IStatement::PREPARE_PREFETCH_METADATA);
            flags = stmt->getFlags(&status);
            outMeta = stmt->getOutputMetadata(&status);
            origIn = stmt->getInputMetadata(&status);
            const unsigned n = outMeta->getCount(&status);
            cols.reserve(n);
            for (unsigned i = 0; i < n; ++i) {
                Column c;
                c.type = outMeta->getType(&status, i) & ~1u;
                c.scale = outMeta->getScale(&status, i);
                c.subType = outMeta->getSubType(&status, i);
                c.length = outMeta->getLength(&status, i);
                c.offset = outMeta->getOffset(&status, i);
                c.nullOffset = outMeta->getNullOffset(&status, i);
                c.charset = outMeta->getCharSet(&status, i) & 0xFFu;
                c.alias = QString::fromUtf8(outMeta->getAlias(&status, i));
                cols.push_back(std::move(c));
            }
            outBuf.assign(outMeta->getMessageLength(&status), 0);
        } catch (const FbException& e) {
            freeStatement();
            rethrow(e, db);
        }
        generation = db->generation;
    }

    const Value& paramFor(unsigned i) const
    {
        static const Value null;
        const int p = i < order.size() ? order[i] : int(i);
        return p >= 0 && size_t(p) < params.size() ? params[size_t(p)] : null;
    }

    // The bytes a text parameter is sent as, and their character set: text for a CHARACTER SET
    // NONE column goes in the database's code page, everything else as UTF-8. Text the code
    // page cannot hold is refused rather than stored as something else.
    std::pair<QByteArray, unsigned> textBytes(unsigned i, const QString& s)
    {
        const unsigned type = origIn->getType(&status, i) & ~1u;
        const bool textTarget = type == SQL_TEXT || type == SQL_VARYING;
        if (!textTarget || (origIn->getCharSet(&status, i) & 0xFFu) != kCharsetNone)
            return {s.toUtf8(), kCharsetUtf8};
        std::optional<QByteArray> b = db->none.encode(s);
        if (!b)
            throw Error(QStringLiteral("Tekst \u201E%1\u201D zawiera znaki, których nie da się zapisać w kodowaniu %2 "
                                       "tej bazy danych.")
                            .arg(s, db->none.name()));
        return {std::move(*b), kCharsetNone};
    }

    // Scale an amount is sent with: the column's own when it is an exact number of 0 to 4
    // places, else four places.
    int moneyScale(unsigned i)
    {
        const unsigned type = origIn->getType(&status, i) & ~1u;
        if (type != SQL_SHORT && type != SQL_LONG && type != SQL_INT64)
            return -4;
        const int scale = origIn->getScale(&status, i);
        return scale >= -4 && scale <= 0 ? scale : -4;
    }

    // Coerces the input metadata to the bound values' own types (the engine converts), rebuilt
    // only when a type or a text capacity changes.
    void bindInput()
    {
        const unsigned n = origIn->getCount(&status);
        if (n == 0)
            return;
        std::vector<ParamType> want(n);
        std::vector<std::pair<QByteArray, unsigned>> texts(n);
        for (unsigned i = 0; i < n; ++i)
            if (const QString* s = std::get_if<QString>(&paramFor(i)))
                texts[i] = textBytes(i, *s);
        for (unsigned i = 0; i < n; ++i) {
            const Value& v = paramFor(i);
            ParamType& t = want[i];
            if (std::holds_alternative<std::monostate>(v)) {
                t.type = origIn->getType(&status, i) & ~1u;
                t.length = origIn->getLength(&status, i);
                t.scale = origIn->getScale(&status, i);
                t.subType = origIn->getSubType(&status, i);
                t.charset = origIn->getCharSet(&status, i);
            } else if (std::holds_alternative<qint64>(v)) {
                t = {SQL_INT64, 8, 0, 0, 0};
            } else if (std::holds_alternative<double>(v)) {
                t = {SQL_DOUBLE, 8, 0, 0, 0};
            } else if (std::holds_alternative<core::Money>(v)) {
                t = {SQL_INT64, 8, moneyScale(i), 0, 0};
            } else if (std::holds_alternative<QString>(v)) {
                const unsigned charset = texts[i].second;
                const unsigned need = unsigned(std::max<qsizetype>(1, texts[i].first.size()));
                unsigned cap = 32;
                while (cap < need && cap < 32765)
                    cap *= 2;
                cap = std::min(cap, 32765u);
                if (i < inTypes.size() && inTypes[i].type == SQL_VARYING && inTypes[i].charset == charset
                    && inTypes[i].length >= need)
                    cap = inTypes[i].length;
                t = {SQL_VARYING, cap, 0, 0, charset};
            } else if (std::holds_alternative<QDate>(v)) {
                t = {SQL_TYPE_DATE, 4, 0, 0, 0};
            } else {
                t = {SQL_TIMESTAMP, 8, 0, 0, 0};
            }
        }
        if (!inMeta || want != inTypes) {
            if (inMeta) {
                inMeta->release();
                inMeta = nullptr;
            }
            IMetadataBuilder* b = origIn->getBuilder(&status);
            try {
                for (unsigned i = 0; i < n; ++i) {
                    b->setType(&status, i, want[i].type | 1u);
                    b->setLength(&status, i, want[i].length);
                    b->setScale(&status, i, want[i].scale);
                    b->setSubType(&status, i, want[i].subType);
                    if (want[i].type == SQL_VARYING || want[i].type == SQL_TEXT)
                        b->setCharSet(&status, i, want[i].charset);
                }
                inMeta = b->getMetadata(&status);
                b->release();
            } catch (...) {
                b->release();
                throw;
            }
            inTypes = want;
            inBuf.assign(inMeta->getMessageLength(&status), 0);
        }
        unsigned char* buf = inBuf.data();
        for (unsigned i = 0; i < n; ++i) {
            const Value& v = paramFor(i);
            unsigned char* at = buf + inMeta->getOffset(&status, i);
            auto* nullFlag = reinterpret_cast<short*>(buf + inMeta->getNullOffset(&status, i));
            *nullFlag = 0;
            if (std::holds_alternative<std::monostate>(v)) {
                *nullFlag = -1;
            } else if (const qint64* x = std::get_if<qint64>(&v)) {
                std::memcpy(at, x, 8);
            } else if (const double* d = std::get_if<double>(&v)) {
                std::memcpy(at, d, 8);
            } else if (const core::Money* m = std::get_if<core::Money>(&v)) {
                // Rounded here, half to even, to the places the column keeps: the engine would
                // round half away from zero, and what is stored must be what was shown.
                const int places = -inTypes[i].scale;
                const qint64 scaled = m->roundedTo(places).raw() / pow10(4 - places);
                std::memcpy(at, &scaled, 8);
            } else if (std::holds_alternative<QString>(v)) {
                const QByteArray& u = texts[i].first;
                if (u.size() > qsizetype(inTypes[i].length))
                    throw Error(QStringLiteral("Tekst jest za długi dla bazy danych (%1 bajtów).").arg(u.size()));
                const auto len = quint16(u.size());
                std::memcpy(at, &len, 2);
                std::memcpy(at + 2, u.constData(), len);
            } else if (const QDate* dt = std::get_if<QDate>(&v)) {
                if (!dt->isValid()) {
                    *nullFlag = -1;
                } else {
                    const ISC_DATE day = encodeDate(*dt);
                    std::memcpy(at, &day, 4);
                }
            } else if (const QDateTime* ts = std::get_if<QDateTime>(&v)) {
                if (!ts->isValid()) {
                    *nullFlag = -1;
                } else {
                    ISC_TIMESTAMP t{encodeDate(ts->date()), encodeTime(ts->time())};
                    std::memcpy(at, &t, 8);
                }
            }
        }
    }

    const Column& col(int i) const
    {
        if (i < 0 || size_t(i) >= cols.size())
            throw std::out_of_range("column index " + std::to_string(i) + " out of range");
        return cols[size_t(i)];
    }

    bool nullAt(const Column& c) const
    {
        if (!rowValid)
            return true;
        short flag;
        std::memcpy(&flag, outBuf.data() + c.nullOffset, sizeof flag);
        return flag != 0;
    }

    const unsigned char* at(const Column& c) const { return outBuf.data() + c.offset; }

    // Whole-number kinds: the stored integer; false for others.
    bool scaled(const Column& c, qint64& v) const
    {
        switch (c.type) {
        case SQL_SHORT: {
            qint16 x;
            std::memcpy(&x, at(c), 2);
            v = x;
            return true;
        }
        case SQL_LONG: {
            qint32 x;
            std::memcpy(&x, at(c), 4);
            v = x;
            return true;
        }
        case SQL_INT64: std::memcpy(&v, at(c), 8); return true;
        case SQL_BOOLEAN: v = *at(c) ? 1 : 0; return true;
        default: return false;
        }
    }

    bool floating(const Column& c, double& v) const
    {
        if (c.type == SQL_FLOAT) {
            float f;
            std::memcpy(&f, at(c), 4);
            v = f;
            return true;
        }
        if (c.type == SQL_DOUBLE || c.type == SQL_D_FLOAT) {
            std::memcpy(&v, at(c), 8);
            return true;
        }
        return false;
    }

    QString blobText(const Column& c) const
    {
        ISC_QUAD id;
        std::memcpy(&id, at(c), sizeof id);
        Status st;
        IBlob* blob = nullptr;
        QByteArray bytes;
        try {
            CallTimer timer(db);
            blob = db->att->openBlob(&st, tr->tra, &id, 0, nullptr);
            char chunk[16384];
            for (;;) {
                unsigned got = 0;
                const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                if (r == IStatus::RESULT_NO_DATA)
                    break;
                bytes.append(chunk, got);
            }
            blob->close(&st);
        } catch (const FbException& e) {
            if (blob)
                blob->release();
            rethrow(e, db);
        }
        return decodeText(bytes.constData(), size_t(bytes.size()), c.charset, db->none);
    }

    QString text(const Column& c, bool keepPadding = false) const
    {
        if (nullAt(c))
            return {};
        qint64 iv;
        double dv;
        if (scaled(c, iv))
            return c.scale == 0 ? QString::number(iv) : exactDecimal(iv, c.scale);
        if (floating(c, dv))
            return QString::number(dv, 'g', 15);
        switch (c.type) {
        case SQL_TEXT: {
            const char* p = reinterpret_cast<const char*>(at(c));
            size_t n = c.length;
            while (!keepPadding && n > 0 && p[n - 1] == ' ')
                --n;
            QString t = decodeText(p, n, c.charset, db->none);
            // A UTF8 CHAR(n) comes padded to 4n bytes; as a value it is n characters.
            const qsizetype declared = c.charset == kCharsetUtf8 ? qsizetype(c.length / 4) : t.size();
            while (keepPadding && t.size() > declared && t.endsWith(QLatin1Char(' ')))
                t.chop(1);
            return t;
        }
        case SQL_VARYING: {
            quint16 n;
            std::memcpy(&n, at(c), 2);
            return decodeText(reinterpret_cast<const char*>(at(c)) + 2, n, c.charset, db->none);
        }
        case SQL_TYPE_DATE: return date(c).toString(QStringLiteral("yyyy-MM-dd"));
        case SQL_TIMESTAMP: return timestamp(c).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, at(c), 4);
            return decodeTime(t).toString(QStringLiteral("HH:mm:ss"));
        }
        case SQL_BLOB: return blobText(c);
        default: return {};
        }
    }

    QDate date(const Column& c) const
    {
        if (nullAt(c))
            return {};
        if (c.type == SQL_TYPE_DATE || c.type == SQL_TIMESTAMP) {
            ISC_DATE d;
            std::memcpy(&d, at(c), 4);
            return decodeDate(d);
        }
        if (c.type == SQL_TEXT || c.type == SQL_VARYING)
            return QDate::fromString(text(c).trimmed(), Qt::ISODate);
        return {};
    }

    QDateTime timestamp(const Column& c) const
    {
        if (nullAt(c))
            return {};
        if (c.type == SQL_TIMESTAMP) {
            ISC_TIMESTAMP t;
            std::memcpy(&t, at(c), 8);
            return QDateTime(decodeDate(t.timestamp_date), decodeTime(t.timestamp_time));
        }
        if (c.type == SQL_TYPE_DATE)
            return QDateTime(date(c), QTime(0, 0));
        if (c.type == SQL_TEXT || c.type == SQL_VARYING)
            return QDateTime::fromString(text(c).trimmed(), Qt::ISODate);
        return {};
    }
};

Query::Query(Transaction& tr) : tr_(tr), d_(std::make_unique<Impl>())
{
    d_->tr = tr.impl();
    d_->db = tr.database().impl();
    d_->tr->queries.push_back(d_.get());
    d_->db->queries.push_back(d_.get());
}

Query::Query(Transaction& tr, const QString& sql) : Query(tr)
{
    sql_ = sql;
}

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    d_->freeStatement();
    d_->params.clear();
    sql_ = sql;
}

Query& Query::bind(int n, const Value& v)
{
    if (n < 0)
        throw std::out_of_range("negative parameter number");
    if (d_->params.size() <= size_t(n))
        d_->params.resize(size_t(n) + 1);
    d_->params[size_t(n)] = v;
    return *this;
}

void Query::clearParams()
{
    d_->params.clear();
}

void Query::execute()
{
    Impl& d = *d_;
    d.closeCursor();
    if (!d.tr)
        throw Error(QStringLiteral("Transaction of the query no longer exists"));
    if (!d.db || !d.db->att)
        throw Error(QStringLiteral("Database not attached"));
    tr_.start();
    if (!d.stmt || d.generation != d.db->generation)
        d.prepare(sql_);
    try {
        CallTimer timer(d.db);
        d.bindInput();
        if (d.flags & IStatement::FLAG_HAS_CURSOR) {
            d.rs = d.stmt->openCursor(&d.status, d.tr->tra, d.inMeta, d.inBuf.empty() ? nullptr : d.inBuf.data(),
                                      d.outMeta, 0);
        } else {
            const bool out = !d.cols.empty();
            d.stmt->execute(&d.status, d.tr->tra, d.inMeta, d.inBuf.empty() ? nullptr : d.inBuf.data(),
                            out ? d.outMeta : nullptr, out ? d.outBuf.data() : nullptr);
            d.rowValid = out;
        }
    } catch (const FbException& e) {
        rethrow(e, d.db);
    }
}

bool Query::next()
{
    Impl& d = *d_;
    if (!d.rs)
        return false;
    try {
        CallTimer timer(d.db);
        if (d.rs->fetchNext(&d.status, d.outBuf.data()) == IStatus::RESULT_OK) {
            d.rowValid = true;
            return true;
        }
    } catch (const FbException& e) {
        d.closeCursor();
        rethrow(e, d.db);
    }
    d.closeCursor();
    return false;
}

void Query::close()
{
    d_->closeCursor();
}

bool Query::isOpen() const
{
    return d_->rs != nullptr;
}

namespace {
void ensurePrepared(Query::Impl& d, Transaction& tr, const QString& sql)
{
    if (d.stmt && d.db && d.generation == d.db->generation)
        return;
    tr.start();
    d.prepare(sql);
}
} // namespace

int Query::columnCount() const
{
    ensurePrepared(*d_, tr_, sql_);
    return int(d_->cols.size());
}

QString Query::columnName(int i) const
{
    ensurePrepared(*d_, tr_, sql_);
    return d_->col(i).alias;
}

int Query::columnIndex(const QString& name) const
{
    ensurePrepared(*d_, tr_, sql_);
    for (size_t i = 0; i < d_->cols.size(); ++i)
        if (d_->cols[i].alias.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int Query::requireIndex(const QString& name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw std::out_of_range("no column " + name.toStdString() + " in the result");
    return i;
}

bool Query::isNull(int i) const
{
    return d_->nullAt(d_->col(i));
}

QString Query::text(int i) const
{
    return d_->text(d_->col(i));
}

QString Query::paddedText(int i) const
{
    return d_->text(d_->col(i), true);
}

qint64 Query::integer(int i) const
{
    const auto& c = d_->col(i);
    if (d_->nullAt(c))
        return 0;
    qint64 v;
    double dv;
    if (d_->scaled(c, v))
        return c.scale < 0 ? v / pow10(-c.scale) : v;
    if (d_->floating(c, dv))
        return qint64(std::trunc(dv));
    if (c.type == SQL_TEXT || c.type == SQL_VARYING) {
        const QString t = d_->text(c).trimmed();
        bool ok = false;
        const qint64 r = t.toLongLong(&ok);
        if (ok)
            return r;
        const double x = t.toDouble(&ok);
        return ok ? qint64(std::trunc(x)) : 0;
    }
    return 0;
}

core::Money Query::money(int i) const
{
    const auto& c = d_->col(i);
    if (d_->nullAt(c))
        return {};
    qint64 v;
    double dv;
    if (d_->scaled(c, v))
        return scaledToMoney(v, c.scale);
    if (d_->floating(c, dv))
        return doubleToMoney(dv);
    if (c.type == SQL_TEXT || c.type == SQL_VARYING) {
        QString t = d_->text(c).trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        t.remove(QLatin1Char(' '));
        bool ok = false;
        const double x = t.toDouble(&ok);
        return ok ? doubleToMoney(x) : core::Money{};
    }
    return {};
}

double Query::real(int i) const
{
    const auto& c = d_->col(i);
    if (d_->nullAt(c))
        return 0.0;
    qint64 v;
    double dv;
    if (d_->scaled(c, v))
        return c.scale < 0 ? double(v) / double(pow10(-c.scale)) : double(v);
    if (d_->floating(c, dv))
        return dv;
    if (c.type == SQL_TEXT || c.type == SQL_VARYING) {
        QString t = d_->text(c).trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return t.toDouble();
    }
    return 0.0;
}

QDate Query::date(int i) const
{
    return d_->date(d_->col(i));
}

QDateTime Query::timestamp(int i) const
{
    return d_->timestamp(d_->col(i));
}

std::optional<qint64> Query::optionalInteger(int i) const
{
    return isNull(i) ? std::nullopt : std::optional<qint64>(integer(i));
}

std::optional<core::Money> Query::optionalMoney(int i) const
{
    return isNull(i) ? std::nullopt : std::optional<core::Money>(money(i));
}

} // namespace fb
