/*
 * Times the import of one calendar year from a loan-accounting database into a new reporting
 * database in a temporary folder, and compares it with one aggregate query over all postings run
 * on the same connection. It generates the loan database first when asked for a contract count and
 * the file is missing. Memory is measured as the process peak, which each reading resets, so every
 * reading covers only the stretch since the one before. The import reports progress through
 * TimedProgress, whose marks split its time and memory into named stretches of percent values. A
 * separate entry runs any statement twice with bound dates.
 */
#include "ImportBench.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Generator.h"

#include "core/Progress.h"
#include "core/Prompter.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "core/ShownPeriod.h"
#include "import/ImportRun.h"
#include "print/DocumentRenderer.h"

namespace bench {

namespace {

// Gives one row per contract with its balance over accounts whose typkonta is 1 or 2; the row
// count is used as the contract count.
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
    // Keeps every message, and question always answers false, so the import never waits for a
    // person.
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

} // namespace

double takePeakMiB()
{
    // Returns 0 where the status file cannot be read; VmHWM is given in kB and returned in MiB.
    double kib = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                kib = line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    // Resets the peak, so the next call reports only the peak since this one.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    return kib / 1024.0;
}

namespace {

// Remembers when each progress value was reached, and the peak memory since the mark before, to
// show where the time and the memory go.
class TimedProgress : public core::Progress {
public:
    TimedProgress() { timer.start(); }
    // Each call also resets the peak, so a mark's peak covers the time since the mark before.
    void setValue(int percent) override { marks.push_back({percent, timer.nsecsElapsed() / 1e9, takePeakMiB()}); }
    struct Mark {
        int percent;
        double seconds;
        double peakMiB; // since the mark before
    };
    QElapsedTimer timer;
    std::vector<Mark> marks;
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
    // Both rounds run in one transaction; the second shows the statement with its pages already
    // read. Dates bind to positions 0, 1, ... in command-line order.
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

int runImportBench(const RunOptions& options)
{
    QTemporaryDir fundDir;
    QString loanDbPath = options.db;
    // A contract count generates the database only when the file is missing; an existing file is
    // just checked against the count below.
    if (options.contracts > 0) {
        if (loanDbPath.isEmpty())
            loanDbPath = fundDir.filePath(QStringLiteral("fund.fdb"));
        if (!QFileInfo::exists(loanDbPath)) {
            GeneratorOptions g;
            g.seed = options.seed;
            g.contracts = options.contracts;
            g.quiet = true;
            const GeneratorReport r = generateLoanDatabase(loanDbPath, g);
            std::printf("generated %s: %lld contracts, %lld postings in %.1f s\n", qPrintable(loanDbPath),
                        (long long)r.contracts, (long long)r.postings, r.seconds);
        }
    }
    int year = options.year;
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

    // Year 0 takes the year of the latest posting date.
    if (year == 0) {
        fb::Query q(s.db.loanAccounting(), QStringLiteral("select max(datadekretu) from dekret"));
        q.execute();
        year = q.next() ? q.date(0).year() : 0;
        if (year <= 0)
            throw std::runtime_error("the loan-accounting database has no postings");
    }

    // One scan first, so both timed runs find the same pages in the cache.
    qint64 contracts = 0;
    const double before = takePeakMiB();
    const double warm = timeScan(s.db.loanAccounting(), &contracts);
    const double warmPeak = takePeakMiB();
    // The scan yields one row per contract, so its row count must match a requested contract
    // count.
    if (options.contracts > 0 && contracts != options.contracts)
        throw std::runtime_error(qPrintable(
            QStringLiteral("%1 holds %2 contracts, not %3").arg(loanDbPath).arg(contracts).arg(options.contracts)));

    // Progress marks are timed from the start of the import, not from the warm-up scan.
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
    double importPeak = takePeakMiB();
    // Each mark has reset the peak, so the import peak is the largest of the mark peaks and the
    // reading taken after it.
    for (const auto& m : progress.marks)
        importPeak = std::max(importPeak, m.peakMiB);

    const double scanSeconds = timeScan(s.db.loanAccounting(), nullptr);
    const double scanPeak = takePeakMiB();

    // The report PDF once more from the document the import left (its header lines are cleared
    // by then): its own time and memory, apart from the rest of the last stretch.
    const qint64 pdfBytes = QFileInfo(out.pdfPath).size();
    t.restart();
    const QString again = home.filePath(QStringLiteral("again.pdf"));
    print::writePdf(out.report, false, again);
    const double pdfSeconds = t.nsecsElapsed() / 1e9;
    const double pdfPeak = takePeakMiB();
    const int gridRows = out.report.rowCount();

    std::printf("period 01/%d - 12/%d: %s, %d error rows\n", year, year,
                out.result == import::ImportResult::New ? "imported" : "not imported", out.errorCount);
    std::printf("aggregate scan (%lld contracts): %.3f s, peak %.0f MB (first run %.3f s, peak %.0f MB; "
                "%.0f MB before)\n",
                (long long)contracts, scanSeconds, scanPeak, warm, warmPeak, before);
    std::printf("import: %.3f s, peak %.0f MB\n", importSeconds, importPeak);
    std::printf("ratio import / scan: %.2f\n", importSeconds / scanSeconds);
    std::printf("report PDF: %d grid rows, %.1f MB; written again: %.3f s, peak %.0f MB\n", gridRows, pdfBytes / 1e6,
                pdfSeconds, pdfPeak);
    // clang-format off
    const struct { int from, to; const char* what; } stretches[] = {
        {0, 10, "reconnect, period, group table, rules"},
        {10, 40, "active and lost loans (the statistics computed beside them)"},
        {40, 66, "fund data; the rest of the statistics awaited"},
        {66, 70, "statistics: section of the report, error report"},
        {70, 75, "statistics: fields, POZYCZKI row; contract register (the report PDF painted beside)"},
        {75, 80, "capital components, change and sources; the rest of the PDF awaited, its file"},
        {80, 100, "outcome message"},
    };
    // clang-format on
    auto at = [&](int percent) {
        // Finds the first mark with that exact percent, or -1 when the import never reported it.
        for (size_t i = 0; i < progress.marks.size(); ++i)
            if (progress.marks[i].percent == percent)
                return int(i);
        return -1;
    };
    for (const auto& st : stretches) {
        const int a = at(st.from), b = at(st.to);
        // A stretch is skipped when a bound was never reported or came out of order.
        if (a < 0 || b < a)
            continue;
        double peak = 0;
        // Marks from a+1 to b cover the stretch, because a mark's peak belongs to the time before
        // it.
        for (int i = a + 1; i <= b; ++i)
            peak = std::max(peak, progress.marks[size_t(i)].peakMiB);
        std::printf("  %3d..%3d %%  %7.3f s  %5.0f MB  %s\n", st.from, st.to,
                    progress.marks[size_t(b)].seconds - progress.marks[size_t(a)].seconds, peak, st.what);
    }
    s.db.disconnectAll();
    // Exit status 0 only when the import produced a new period.
    return out.result == import::ImportResult::New ? 0 : 1;
}

} // namespace bench
