// tarvors-bench: generates loan-accounting databases and times the import against one plain
// aggregate scan of every posting.
//
//   tarvors-bench generate --seed N --out FILE [--contracts 20000] [--first-year 2009] [--years 5]
//   tarvors-bench run (--db FILE | --contracts N) [--seed N] [--year Y]
#include <QGuiApplication>
#include <QDate>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <exception>

#include "Generator.h"
#include "ImportBench.h"
#include "fb/Fb.h"

namespace bench {
int renderPdfMain(int argc, char** argv); // needs a QGuiApplication of its own
}

namespace {

// Misuse exits with 2, apart from the 1 that main returns on an error.
int usage()
{
    std::fprintf(
        stderr,
        "usage: tarvors-bench generate --seed N --out FILE [--contracts 20000] [--first-year 2009] [--years 5]\n"
        "                         [--fresh-statistics] [--quiet]\n"
        "       tarvors-bench run (--db FILE | --contracts N | --db FILE --contracts N) [--seed 42]\n"
        "                         [--year YYYY]\n"
        "       tarvors-bench verify --db FILE --year YYYY\n"
        "       tarvors-bench time --db FILE --sql STATEMENT [--date YYYY-MM-DD]...\n");
    return 2;
}

// Value of --name in args; fallback when absent.
QString option(const QStringList& args, const QString& name, const QString& fallback = {})
{
    // indexOf uses the first occurrence of the flag; a flag that is the last argument has no value
    // and gives the fallback.
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

int number(const QStringList& args, const QString& name, int fallback)
{
    bool ok = false;
    // The fallback goes through text so an absent flag parses like a present one; a value that is
    // not a number throws, which main reports with exit 1.
    const int v = option(args, name, QString::number(fallback)).toInt(&ok);
    if (!ok)
        throw std::invalid_argument(("not a number: " + name).toStdString());
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    // Checked before the QGuiApplication below is built, since render-pdf builds its own.
    if (argc > 1 && std::strcmp(argv[1], "render-pdf") == 0)
        return bench::renderPdfMain(argc, argv);
    // The import writes its PDF, which lays text out with fonts: a GUI application, offscreen
    // when there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Drops the program name, so args[0] is the subcommand.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    try {
        if (args[0] == QLatin1String("generate")) {
            bench::GeneratorOptions o;
            const QString out = option(args, QStringLiteral("--out"));
            // --seed must be present; a value that is not a number still gives 0 through
            // toULongLong.
            if (out.isEmpty() || !args.contains(QStringLiteral("--seed")))
                return usage();
            o.seed = std::uint64_t(option(args, QStringLiteral("--seed")).toULongLong());
            o.contracts = number(args, QStringLiteral("--contracts"), o.contracts);
            o.firstYear = number(args, QStringLiteral("--first-year"), o.firstYear);
            o.years = number(args, QStringLiteral("--years"), o.years);
            o.quiet = args.contains(QStringLiteral("--quiet"));
            o.freshStatistics = args.contains(QStringLiteral("--fresh-statistics"));
            const auto r = bench::generateLoanDatabase(out, o);
            std::printf("generated %s: %lld contracts, %lld clients, %lld postings, %lld tranches in %.1f s\n",
                        qPrintable(out), (long long)r.contracts, (long long)r.clients, (long long)r.postings,
                        (long long)r.tranches, r.seconds);
            return 0;
        }
        if (args[0] == QLatin1String("run")) {
            bench::RunOptions o;
            o.db = option(args, QStringLiteral("--db"));
            // Zero contracts and an empty path mean the option is absent; run needs at least one
            // of the two.
            o.contracts = number(args, QStringLiteral("--contracts"), 0);
            o.seed = option(args, QStringLiteral("--seed"), QStringLiteral("42")).toULongLong();
            // Year 0 leaves the choice of year to runImportBench.
            o.year = number(args, QStringLiteral("--year"), 0);
            if (o.db.isEmpty() && o.contracts <= 0)
                return usage();
            return bench::runImportBench(o);
        }
        if (args[0] == QLatin1String("verify")) {
            const QString db = option(args, QStringLiteral("--db"));
            // --year must be given, though its value is not checked here.
            if (db.isEmpty() || !args.contains(QStringLiteral("--year")))
                return usage();
            return bench::verifySources(db, number(args, QStringLiteral("--year"), 0));
        }
        if (args[0] == QLatin1String("time")) {
            // One statement with dates bound as parameters, the way the import binds them.
            const QString db = option(args, QStringLiteral("--db"));
            const QString sql = option(args, QStringLiteral("--sql"));
            if (db.isEmpty() || sql.isEmpty())
                return usage();
            QList<QDate> dates;
            // Every --date is collected in command-line order, and that order sets its parameter
            // position; a date not in ISO form gives an invalid QDate.
            for (int i = 0; i + 1 < args.size(); ++i)
                if (args[i] == QLatin1String("--date"))
                    dates << QDate::fromString(args[i + 1], Qt::ISODate);
            return bench::timeStatement(db, sql, dates);
        }
        return usage();
    } catch (const fb::Error& e) {
        std::fprintf(stderr, "tarvors-bench: %s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvors-bench: %s\n", e.what());
    }
    return 1;
}
