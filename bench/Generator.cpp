/*
 * Builds a new loan-accounting database file: it runs the fixture creation script, switches the
 * file to asynchronous writes, then fills it with pseudo-random clients, contracts, tranche
 * schedules, applications, arrears rows and postings drawn from one seeded generator, so the same
 * options always give the same data. Client, contract and related rows are inserted as each
 * contract is drawn. Postings are first collected in memory, then inserted sorted by date with
 * ascending ids. With fresh statistics, the posting indexes from the script are held back and
 * created only after the load is committed.
 */
#include "Generator.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "fb/Fb.h"
#include "fixtures/LoanDb.h"

namespace bench {

namespace {

using core::Money;

// Amounts are whole grosz here.
Money grosz(qint64 g)
{
    // The raw money value is 100 times the grosz count, so 1 grosz becomes raw 100.
    return Money::fromRaw(g * 100);
}

// Index into kKod, kept in PostingRec as one byte.
enum Kod : quint8 { WY, KP, NO, PK };
// Kinds of infdod value: empty text, the text ST, or NULL.
enum Inf : quint8 { InfEmpty, InfST, InfNull };
const char* const kKod[] = {"WY", "KP", "NO", "PK"};

// One posting held in memory until all contracts are drawn: wn and ma are debit and credit amounts
// in grosz, and stan is the idstan it belongs to.
struct PostingRec {
    qint32 date; // Julian day
    qint32 stan;
    qint64 wn; // grosz
    qint64 ma;
    quint8 kod;
    quint8 inf;
};

struct PkdEntry {
    const char* podklasa;
    const char* dzial;
    int weight;
};

// Subclasses of the activity classification over every sector; a few entries carry no division,
// as older dictionaries do, and one is unusable.
// clang-format off
const PkdEntry kPkd[] = {
    {"01.11.Z", "01", 3}, {"01.13.Z", "", 1}, {"02.10.Z", "02", 1}, {"08.11.Z", "08", 1},
    {"10.71.Z", "10", 3}, {"16.23.Z", "16", 2}, {"25.62.Z", "25", 3}, {"31.09.Z", "31", 2},
    {"35.11.Z", "35", 1}, {"38.11.Z", "38", 1}, {"41.20.Z", "41", 4}, {"43.32.Z", "43", 5},
    {"45.20.Z", "45", 5}, {"46.90.Z", "46", 4}, {"47.11.Z", "47", 12}, {"47.71.Z", "47", 6},
    {"47.11.Z", "", 2},  {"49.41.Z", "49", 5}, {"52.29.C", "52", 1}, {"55.10.Z", "55", 2},
    {"56.10.A", "56", 5}, {"62.01.Z", "62", 4}, {"62.01.Z", "", 1}, {"69.20.Z", "69", 3},
    {"74.10.Z", "74", 2}, {"86.23.Z", "86", 3}, {"96.02.Z", "96", 5}, {"97.00.Z", "97", 1},
    {"99.00.Z", "99", 1}, {"X", "", 1},
};
const char* const kFirstNames[] = {"Anna", "Maria", "Katarzyna", "Małgorzata", "Agnieszka", "Jan", "Piotr",
                                   "Krzysztof", "Andrzej", "Tomasz", "Paweł", "Łukasz", "Zofia", "Grzegorz"};
const char* const kLastNames[] = {"Nowak", "Kowalski", "Wiśniewski", "Wójcik", "Kowalczyk", "Kamiński",
                                  "Lewandowski", "Zieliński", "Szymański", "Woźniak", "Dąbrowski", "Kozłowski",
                                  "Jankowski", "Mazur", "Krawczyk", "Piotrowski", "Grabowski", "Pawłowski"};
const char* const kFirmWords[] = {"Usługi", "Handel", "Transport", "Budownictwo", "Piekarnia", "Serwis",
                                  "Gospodarstwo", "Pracownia", "Warsztat", "Studio", "Przedsiębiorstwo", "Hurtownia"};
// clang-format on

class Rng {
public:
    // Seeded 64-bit Mersenne Twister; every draw comes from this one engine, so changing the order
    // or number of draws changes all data drawn after it.
    explicit Rng(std::uint64_t seed) : g_(seed) {}
    double u() { return std::uniform_real_distribution<double>(0.0, 1.0)(g_); }
    // Both bounds are inclusive.
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g_); }
    bool chance(double p) { return u() < p; }
    template <class T, size_t N>
    const T& pick(const T (&a)[N])
    {
        return a[range(0, int(N) - 1)];
    }
    // Index chosen by weight.
    int weighted(std::initializer_list<int> weights)
    {
        // Draws r in 0..total-1 and walks the weights, taking off each one until r falls inside;
        // for {80, 15, 5}, r = 90 is past 80, leaves 10, which is below 15, so index 1 is chosen.
        int total = 0;
        for (int w : weights)
            total += w;
        int r = range(0, total - 1);
        int i = 0;
        for (int w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        return i - 1;
    }

private:
    std::mt19937_64 g_;
};

struct Statements {
    // Each statement is prepared once on the load transaction and rebound for every row, so the
    // object must be released before that transaction ends.
    explicit Statements(fb::Transaction& tr)
        : klient(tr, QStringLiteral("insert into klient (nr_klienta,wp,datarozdz,plec,status,imie,nazwisko,nazwanip) "
                                    "values (:d0,:d1,:d2,:d3,:d4,:d5,:d6,:d7)")),
          umowa(tr, QStringLiteral("insert into umowy (idumowy,kwotakredytu,nrklienta,cpozyczki,ru,datawyplaty,rezerwa,"
                                   "data_rez,rozliczony) values (:d0,:d1,:d2,:d3,:d4,:d5,:d6,:d7,:d8)")),
          stan(tr, QStringLiteral("insert into stan (idstan,nrumowy,konto) values (:d0,:d1,:d2)")),
          dekret(tr,
                 QStringLiteral("insert into dekret (iddekretu,idstanu,kwota_wn,kwota_ma,datadekretu,koddok,infdod) "
                                "values (:d0,:d1,:d2,:d3,:d4,:d5,:d6)")),
          termin(tr, QStringLiteral("insert into Terminarz (idstanu,DataTranszy,KwTranszy) values (:d0,:d1,:d2)")),
          wniosek(tr, QStringLiteral("insert into wnioski (idumowy,obszar) values (:d0,:d1)")),
          pkd(tr, QStringLiteral("insert into pkd (klient,ID_SL_PKD,glowny) values (:d0,:d1,:d2)")),
          pkdSl(tr, QStringLiteral("insert into pkd_slownik (idslownika,podklasa,dzial) values (:d0,:d1,:d2)")),
          slownik(tr, QStringLiteral("insert into slownik (nr,kod,rodzic,nazwa) values (:d0,:d1,:d2,:d3)")),
          zal(tr, QStringLiteral("insert into fx_zaleglosci (idumowy,od_dnia,dni) values (:d0,:d1,:d2)"))
    {
    }
    fb::Query klient, umowa, stan, dekret, termin, wniosek, pkd, pkdSl, slownik, zal;
};

fb::Value optInt(bool present, qint64 v)
{
    // An absent value binds as NULL.
    return present ? fb::Value(v) : fb::Value();
}
fb::Value optDate(qint32 jd)
{
    // A Julian day of zero or below binds as NULL.
    return jd > 0 ? fb::Value(QDate::fromJulianDay(jd)) : fb::Value();
}

bool isPostingIndex(const QString& statement)
{
    // Matches only statements that begin with CREATE INDEX on the dekret table, in any case.
    static const QRegularExpression re(QStringLiteral("^CREATE\\s+INDEX\\s+\\w+\\s+ON\\s+dekret\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

} // namespace

GeneratorReport generateLoanDatabase(const QString& path, const GeneratorOptions& opt)
{
    // Refuses to overwrite: an existing file is an error rather than being reused.
    if (QFile::exists(path))
        throw std::runtime_error("the database file exists already: " + path.toStdString());
    QElapsedTimer timer;
    timer.start();
    auto say = [&](const char* what) {
        if (!opt.quiet)
            std::fprintf(stderr, "[%6.1f s] %s\n", timer.elapsed() / 1000.0, what);
    };

    fb::ConnectParams params;
    params.path = path;
    params.user = QStringLiteral("SYSDBA");
    fb::Database db;
    db.create(params);

    // Schema and base rows from the fixture script; the posting indexes wait for the data.
    QStringList deferred;
    {
        fb::Transaction tr(db, fb::Isolation::Snapshot);
        // Starts as DDL, so a script that opens with DDL does not commit an empty transaction
        // first.
        bool ddl = true;
        for (const QString& s : fixtures::splitSqlScript(fixtures::loanAccountingScript())) {
            if (opt.freshStatistics && isPostingIndex(s)) {
                deferred << s;
                continue;
            }
            const bool isDdl = !s.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive);
            // Commits each change between DDL and INSERT statements, so inserts run after the
            // tables they fill are committed, and later DDL after those rows.
            if (isDdl != ddl) {
                tr.commit();
                tr.start();
                ddl = isDdl;
            }
            fb::Query q(tr, s);
            q.execute();
        }
        tr.commit();
    }
    // Generated data need no flush of every page: the load runs with asynchronous writes.
    db.detach();
    // The file is detached while the external gfix tool sets asynchronous writes, then attached
    // again; a non-zero exit of gfix aborts the generation.
    if (QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"),
                                                   QStringLiteral("-user"), QStringLiteral("SYSDBA"), path})
        != 0)
        throw std::runtime_error("gfix -write async failed on " + path.toStdString());
    db.attach(params);
    say("schema created");

    Rng rng(opt.seed);
    const QDate first(opt.firstYear, 1, 1);
    const QDate last(opt.firstYear + opt.years - 1, 12, 31);
    const qint32 firstJd = qint32(first.toJulianDay());
    const qint32 lastJd = qint32(last.toJulianDay());

    GeneratorReport rep;
    std::vector<PostingRec> postings;
    // Only a capacity guess of 52 postings per contract; more or fewer just grow or leave the
    // vector.
    postings.reserve(size_t(opt.contracts) * 52);

    fb::Transaction tr(db, fb::Isolation::Snapshot);
    // Held by pointer so the statements can be released before the commit further down.
    auto st = std::make_unique<Statements>(tr);

    // Dictionaries: purposes beyond the three reported ones, and the activity subclasses.
    const int purposeNr[] = {41, 42, 43, 44, 45};
    st->slownik.bindInt(0, 44).bindText(1, QStringLiteral("004")).bindInt(2, 4).bindText(3, QStringLiteral("Inne"));
    st->slownik.execute();
    st->slownik.bindInt(0, 45)
        .bindText(1, QStringLiteral("0"))
        .bindInt(2, 4)
        .bindText(3, QStringLiteral("Nieokreślone"));
    st->slownik.execute();
    const int pkdCount = int(sizeof kPkd / sizeof kPkd[0]);
    // Dictionary ids are 1-based positions in kPkd, which pickPkd relies on.
    for (int i = 0; i < pkdCount; ++i) {
        st->pkdSl.bindInt(0, i + 1)
            .bindText(1, QString::fromUtf8(kPkd[i].podklasa))
            .bindText(2, QString::fromUtf8(kPkd[i].dzial));
        st->pkdSl.execute();
    }
    // Weighted draw over kPkd returning the 1-based dictionary id; the weights add up to 90, so r
    // from 0 to 2 picks id 1 and r = 3 picks id 2.
    auto pickPkd = [&]() {
        int total = 0;
        for (const auto& e : kPkd)
            total += e.weight;
        int r = rng.range(0, total - 1);
        for (int i = 0; i < pkdCount; ++i) {
            if (r < kPkd[i].weight)
                return i + 1;
            r -= kPkd[i].weight;
        }
        return pkdCount;
    };

    std::vector<int> clientOf; // contract index -> client
    clientOf.reserve(opt.contracts);
    int nextClient = 1;

    for (int c = 1; c <= opt.contracts; ++c) {
        // Client: most contracts bring a new one, some go to a client of an earlier contract.
        int client;
        // The first 20 contracts always get new clients, so a repeat has earlier contracts to draw
        // from; clientOf then holds c-1 entries, indexed 0..c-2.
        const bool repeat = c > 20 && rng.chance(0.10);
        if (repeat) {
            client = clientOf[size_t(rng.range(0, c - 2))];
        } else {
            client = nextClient++;
            const int size = rng.weighted({60, 20, 6, 5, 3, 1, 2, 3}); // 1..5, 7, 0, NULL
            const int sizes[] = {1, 2, 3, 4, 5, 7, 0, -1};
            const int gender = rng.weighted({45, 50, 2, 3}); // 1, 2, 0, NULL
            const bool person = rng.chance(0.35);
            // The client row is bound in parts here and executed only after the payout is known,
            // below; parameter 2 stays unbound until then.
            st->klient.clearParams();
            st->klient.bindInt(0, client);
            st->klient.bind(1, optInt(sizes[size] >= 0, sizes[size]));
            // Weighted index 0 binds 1, 1 binds 2, 2 binds 0, and 3 fails the test and binds NULL.
            st->klient.bind(3, optInt(gender < 3, gender == 0 ? 1 : gender == 1 ? 2 : 0));
            st->klient.bindText(4, person ? QStringLiteral("K") : QStringLiteral("F"));
            const QString firstName = QString::fromUtf8(rng.pick(kFirstNames));
            const QString lastName = QString::fromUtf8(rng.pick(kLastNames));
            st->klient.bindText(5, firstName).bindText(6, lastName);
            st->klient.bindText(7, QString::fromUtf8(rng.pick(kFirmWords)) + QLatin1Char(' ') + lastName
                                       + (rng.chance(0.2)
                                              ? QStringLiteral(" i Wspólnicy Spółka Jawna z siedzibą w Lublinie")
                                              : QStringLiteral(" ") + QString::number(client)));
            // The business start date depends on the payout date: bound and executed below.
            if (!rng.chance(0.03)) {
                // About 97 per cent of new clients get one main activity row (glowny 1) and, by
                // weight, zero, one or two further rows with glowny 0.
                st->pkd.bindInt(0, client).bindInt(1, pickPkd()).bindInt(2, 1);
                st->pkd.execute();
                for (int k = rng.weighted({70, 20, 10}); k > 0; --k) {
                    st->pkd.bindInt(0, client).bindInt(1, pickPkd()).bindInt(2, 0);
                    st->pkd.execute();
                }
            }
        }
        clientOf.push_back(client);

        // Payout, amount and tranches.
        const qint32 payout = firstJd + rng.range(0, lastJd - firstJd - 5);
        qint64 amount;
        switch (rng.weighted({20, 35, 20, 17, 6, 2})) {
        case 0: amount = rng.range(20, 100) * 10000LL; break; // 2 000 - 10 000
        case 1: amount = rng.range(101, 300) * 10000LL; break;
        case 2: amount = rng.range(301, 500) * 10000LL; break;
        case 3: amount = rng.range(501, 1200) * 10000LL; break;
        case 4: amount = rng.range(1201, 3000) * 10000LL; break;
        default: amount = rng.range(3001, 5000) * 10000LL; break;
        }
        if (rng.chance(0.1))
            amount += rng.range(1, 99); // grosz
        if (rng.chance(0.01))
            amount = rng.chance(0.5) ? 1000000 + rng.range(0, 1) : 30000000 + rng.range(0, 1); // band edges

        const int trancheCount = 1 + rng.weighted({80, 15, 5});
        std::vector<std::pair<qint32, qint64>> tranches;
        {
            qint64 left = amount;
            qint32 d = payout;
            for (int t = 0; t < trancheCount; ++t) {
                // Every tranche but the last is the amount over the tranche count, rounded down to
                // whole hundreds of grosz; the last takes what is left. For 1 234 567 grosz in
                // three tranches: 411 500, 411 500 and 411 567.
                const qint64 part = t + 1 == trancheCount ? left : (amount / trancheCount / 100) * 100;
                tranches.push_back({d, part});
                left -= part;
                // Later tranches follow 20 to 150 days apart, so they can fall after the last
                // generated day.
                d += rng.range(20, 150);
            }
        }

        if (!repeat) {
            // Business start relative to the first payout; the client row waits for it.
            std::optional<qint32> start;
            if (!rng.chance(0.02))
                start = rng.chance(0.15) ? payout - rng.range(0, 366) : payout - rng.range(367, 7300);
            st->klient.bind(2, start ? fb::Value(QDate::fromJulianDay(*start)) : fb::Value());
            st->klient.execute();
            ++rep.clients;
        }

        // Three stan rows per contract with consecutive ids: contract 1 gets 1, 2, 3 and contract
        // 2 gets 4, 5, 6, on accounts 1401, 1402 and 7501. Disbursements and repayments go to the
        // first, overdue capital to the second, interest to the third.
        const int stan1 = (c - 1) * 3 + 1, stan2 = stan1 + 1, stan3 = stan1 + 2;
        const char* konta[] = {"1401", "1402", "7501"};
        for (int k = 0; k < 3; ++k) {
            st->stan.bindInt(0, stan1 + k).bindInt(1, c).bindText(2, QString::fromLatin1(konta[k]));
            st->stan.execute();
        }

        // Contract row.
        const int purpose = rng.weighted({45, 30, 20, 2, 1, 2}); // 41..45, NULL
        // Repeat contracts bind the drawn 4 or 2 directly; new ones map their weighted index
        // through ruValues, where the last index gives -1 and binds NULL.
        const int ru = repeat ? (rng.chance(0.7) ? 4 : 2) : rng.weighted({85, 3, 4, 3, 3, 2});
        const int ruValues[] = {1, 0, 3, 2, 4, -1};
        const bool lost = rng.chance(0.02);
        const bool terminated = !lost && rng.chance(0.02);
        st->umowa.clearParams();
        st->umowa.bindInt(0, c);
        // One per cent of contracts state an amount 100 000 grosz above what their tranches pay
        // out.
        st->umowa.bindMoney(1, grosz(rng.chance(0.01) ? amount + 100000 : amount));
        st->umowa.bindInt(2, client);
        // Index 5 is the NULL case; std::min keeps purposeNr in range.
        st->umowa.bind(3, optInt(purpose < 5, purposeNr[std::min(purpose, 4)]));
        st->umowa.bind(4, repeat ? fb::Value(qint64(ru)) : optInt(ruValues[ru] >= 0, ruValues[ru]));
        st->umowa.bind(5, rng.chance(0.01) ? fb::Value() : fb::Value(QDate::fromJulianDay(payout)));
        // Lost contracts get rezerwa 5 and a reserve date 200 to 1200 days after payout, capped at
        // the last day, or NULL in 15 per cent of them.
        if (lost) {
            st->umowa.bindInt(6, 5);
            st->umowa.bind(7,
                           rng.chance(0.15) ? fb::Value() : optDate(std::min(lastJd, payout + rng.range(200, 1200))));
        }
        // rozliczony is NULL for 0.5 per cent, 4 or Win for terminated contracts, and N otherwise.
        st->umowa.bind(8, rng.chance(0.005)
                              ? fb::Value()
                              : fb::Value(terminated ? (rng.chance(0.5) ? QStringLiteral("4") : QStringLiteral("Win"))
                                                     : QStringLiteral("N")));
        st->umowa.execute();

        // Applications.
        const int apps = rng.weighted({1, 94, 3, 2}); // none, one, one without area, two
        if (apps > 0) {
            const int n = apps == 3 ? 2 : 1;
            for (int k = 0; k < n; ++k) {
                st->wniosek.bindInt(0, c);
                // Index 2 is the row without an area; other rows get area 1, 2 or 3 by weight.
                st->wniosek.bind(1, apps == 2 ? fb::Value() : fb::Value(qint64(1 + rng.weighted({50, 35, 15}))));
                st->wniosek.execute();
            }
        }

        // Tranche schedule, disbursements.
        if (!rng.chance(0.005)) {
            if (rng.chance(0.03)) {
                st->termin.bindInt(0, stan1).bindDate(1, QDate::fromJulianDay(payout - 10)).bindMoney(2, Money());
                st->termin.execute();
                ++rep.tranches;
            }
            for (const auto& [d, part] : tranches) {
                st->termin.bindInt(0, stan1).bindDate(1, QDate::fromJulianDay(d)).bindMoney(2, grosz(part));
                st->termin.execute();
                ++rep.tranches;
            }
        }
        const bool nullInfo = rng.chance(0.01);
        // Tranche dates only grow, so the first one after the last day ends the disbursements.
        for (const auto& [d, part] : tranches) {
            if (d > lastJd)
                break; // planned, not paid yet
            postings.push_back({d, stan1, part, 0, WY, quint8(nullInfo ? InfNull : InfEmpty)});
        }
        if (rng.chance(0.015))
            postings.push_back({tranches[0].first, stan1, amount / 10, 0, WY, InfST});

        // Monthly repayments and interest; some contracts fall into arrears and their unpaid
        // capital moves to the overdue account.
        const int term = rng.range(12, 60);
        // Capital is paid in equal parts of at least 1 grosz, starting one to three months after
        // the last tranche; arrearsFrom past term means the contract never falls into arrears.
        const qint64 installment = std::max<qint64>(amount / term, 1);
        QDate due = QDate::fromJulianDay(tranches.back().first).addMonths(rng.range(1, 3));
        const int arrearsFrom = rng.chance(0.12) ? rng.range(3, term) : term + 1;
        qint64 capital = amount;
        // Stops at the end of term, once the capital is repaid, or at the first due date after the
        // last day.
        for (int m = 1; m <= term && capital > 0; ++m, due = due.addMonths(1)) {
            const qint32 jd = qint32(due.toJulianDay());
            if (jd > lastJd)
                break;
            // The last month takes all remaining capital, so the parts add up to the amount when
            // the term is reached.
            const qint64 cap = m == term ? capital : std::min(installment, capital);
            // Monthly interest is capital times 8 over 1200, at least 1 grosz: 1 200 000 grosz of
            // capital gives 8000.
            const qint64 interest = std::max<qint64>(capital * 8 / 1200, 1);
            if (m < arrearsFrom) {
                postings.push_back({jd, stan1, 0, cap, KP, InfEmpty});
            } else {
                postings.push_back({jd, stan1, 0, cap, PK, InfEmpty});
                postings.push_back({jd, stan2, cap, 0, PK, InfEmpty});
                // In the first overdue month, up to four arrears rows follow at 1, 31, 91 and 181
                // days with 10, 45, 120 and 200 days, stopping at the first past the last day.
                if (m == arrearsFrom) {
                    const int steps[][2] = {{1, 10}, {31, 45}, {91, 120}, {181, 200}};
                    for (const auto& s : steps) {
                        if (jd + s[0] > lastJd)
                            break;
                        st->zal.bindInt(0, c).bindDate(1, QDate::fromJulianDay(jd + s[0])).bindInt(2, s[1]);
                        st->zal.execute();
                    }
                }
                capital -= cap;
                continue;
            }
            postings.push_back({jd, stan3, interest, 0, NO, InfEmpty});
            capital -= cap;
        }
        if (!opt.quiet && c % 5000 == 0)
            std::fprintf(stderr, "[%6.1f s] %d contracts\n", timer.elapsed() / 1000.0, c);
    }
    say("contracts written");

    // Postings go in by date, the way a fund's bookkeeping adds them.
    std::stable_sort(postings.begin(), postings.end(),
                     [](const PostingRec& a, const PostingRec& b) { return a.date < b.date; });
    qint64 id = 0;
    for (const PostingRec& p : postings) {
        auto& q = st->dekret;
        q.bindInt(0, ++id).bindInt(1, p.stan).bindMoney(2, grosz(p.wn)).bindMoney(3, grosz(p.ma));
        q.bindDate(4, QDate::fromJulianDay(p.date)).bindText(5, QString::fromLatin1(kKod[p.kod]));
        q.bind(6, p.inf == InfNull ? fb::Value() : fb::Value(p.inf == InfST ? QStringLiteral("ST") : QString()));
        q.execute();
        if (!opt.quiet && id % 250000 == 0)
            std::fprintf(stderr, "[%6.1f s] %lld postings\n", timer.elapsed() / 1000.0, (long long)id);
    }
    // The prepared statements are released before their transaction commits.
    st.reset();
    tr.commit();
    say("postings written");

    // The held-back posting indexes are created only now, after the data are committed, so they
    // are built over the loaded rows.
    for (const QString& s : deferred)
        db.executeImmediate(s);
    say("posting indexes built");
    db.detach();

    rep.contracts = opt.contracts;
    rep.postings = id;
    rep.seconds = timer.elapsed() / 1000.0;
    return rep;
}

} // namespace bench
