#include "ImportBench.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "core/Progress.h"
#include "core/Prompter.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "core/ShownPeriod.h"
#include "import/ImportRun.h"

namespace bench {

namespace {

const char* const kScan =
    "select s.nrumowy, sum(d.kwota_wn - d.kwota_ma) from dekret d, stan s, plankt p where d.idstanu = s.idstan "
    "and s.konto = p.nr_kt and p.typkonta in (1, 2) group by s.nrumowy";

fb::ConnectParams embedded(const QString& path)
{
    fb::ConnectParams p;
    p.path = path;
    p.user = QStringLiteral("SYSDBA");
    return p;
}

// Answers every question with No and keeps the messages for the summary.
class QuietPrompter : public core::Prompter {
public:
    void warning(const QString& text, const QString&) override { messages.push_back(text); }
    void error(const QString& text, const QString&) override { messages.push_back(text); }
    void information(const QString& text, const QString&) override { messages.push_back(text); }
    bool question(const QString& text, const QString&) override
    {
        messages.push_back(text);
        return false;
    }
    std::vector<QString> messages;
};

// Remembers when each progress value was reached, to show where the time goes.
class TimedProgress : public core::Progress {
public:
    TimedProgress() { timer.start(); }
    void setValue(int percent) override { marks.push_back({percent, timer.nsecsElapsed() / 1e9}); }
    QElapsedTimer timer;
    std::vector<std::pair<int, double>> marks;
};

double timeScan(fb::Transaction& tr, qint64* rows)
{
    QElapsedTimer t;
    t.start();
    fb::Query q(tr, QString::fromLatin1(kScan));
    q.execute();
    qint64 n = 0;
    while (q.next())
        ++n;
    if (rows)
        *rows = n;
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int timeStatement(const QString& loanDbPath, const QString& sql, const QList<QDate>& dates)
{
    fb::Database db;
    db.attach(embedded(loanDbPath));
    fb::Transaction tr(db);
    for (int round = 1; round <= 2; ++round) {
        QElapsedTimer t;
        t.start();
        fb::Query q(tr, sql);
        for (int i = 0; i < dates.size(); ++i)
            q.bindDate(i, dates[i]);
        q.execute();
        qint64 rows = 0;
        while (q.next())
            ++rows;
        std::printf("round %d: %lld rows in %.3f s\n", round, (long long)rows, t.nsecsElapsed() / 1e9);
    }
    return 0;
}

int runImportBench(const QString& loanDbPath, int year)
{
    QTemporaryDir home;
    if (!home.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    const fb::ConnectParams ksu = embedded(home.filePath(QStringLiteral("ksu.fdb")));
    data::createReportingDatabase(ksu);

    QuietPrompter prompter;
    TimedProgress progress;
    data::Session s;
    s.folders = data::ProgramFolders::portableIn(home.path());
    s.db.attachKsu(ksu);
    s.db.attachTarvo(embedded(loanDbPath));

    if (year == 0) {
        fb::Query q(s.db.loanAccounting(), QStringLiteral("select max(datadekretu) from dekret"));
        q.execute();
        year = q.next() ? q.date(0).year() : 0;
        if (year <= 0)
            throw std::runtime_error("the loan-accounting database has no postings");
    }

    // One scan first, so both timed runs find the same pages in the cache.
    qint64 contracts = 0;
    const double warm = timeScan(s.db.loanAccounting(), &contracts);

    progress.timer.restart();
    QElapsedTimer t;
    t.start();
    core::ShownPeriod shown;
    import::ImportServices services;
    services.prompter = &prompter;
    services.progress = &progress;
    const import::ImportOutcome out =
        import::runImport(s, shown, core::Period::fromMonths(1, year, 12, year), services);
    const double importSeconds = t.nsecsElapsed() / 1e9;

    const double scanSeconds = timeScan(s.db.loanAccounting(), nullptr);

    std::printf("period 01/%d - 12/%d: %s, %d error rows\n", year, year,
                out.result == import::ImportResult::New ? "imported" : "not imported", out.errorCount);
    std::printf("aggregate scan (%lld contracts): %.3f s (first run %.3f s)\n", (long long)contracts, scanSeconds, warm);
    std::printf("import: %.3f s\n", importSeconds);
    std::printf("ratio import / scan: %.2f\n", importSeconds / scanSeconds);
    // clang-format off
    const struct { int from, to; const char* what; } stretches[] = {
        {0, 10, "reconnect, period, group table, rules"},
        {10, 40, "active and lost loans"},
        {40, 46, "fund data; statistics: dictionaries, disbursements, disbursement check"},
        {46, 50, "statistics: tranches, size source and pass"},
        {50, 58, "statistics: size listings, purpose source and pass"},
        {58, 66, "statistics: purpose listings, activity codes, sector and status passes"},
        {66, 70, "statistics: client names, PDF"},
        {70, 75, "statistics: fields, POZYCZKI row"},
        {75, 80, "capital components, change and sources"},
        {80, 100, "outcome message"},
    };
    // clang-format on
    auto at = [&](int percent) {
        for (const auto& [p, when] : progress.marks)
            if (p == percent)
                return when;
        return -1.0;
    };
    for (const auto& st : stretches) {
        const double a = at(st.from), b = at(st.to);
        if (a >= 0 && b >= 0)
            std::printf("  %3d..%3d %%  %7.3f s  %s\n", st.from, st.to, b - a, st.what);
    }
    s.db.disconnectAll();
    return out.result == import::ImportResult::New ? 0 : 1;
}

} // namespace bench
