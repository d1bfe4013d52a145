// Generator of realistic loan-accounting databases: contracts with clients, tranches, monthly
// repayments and interest over several years, arrears answers, and the classification gaps a
// real fund has (missing size, purpose, activity code, start date, gender, area).
#pragma once

#include <QString>

#include <cstdint>

namespace bench {

struct GeneratorOptions {
    std::uint64_t seed = 1;
    int contracts = 20000;
    int firstYear = 2009; // postings from 1 January of this year
    int years = 5; // ... to 31 December of firstYear + years - 1
    bool quiet = false;
    // The posting indexes are built after the load, with statistics that know the data (as after
    // a restore). By default they exist from the start and keep the statistics of an empty table,
    // as in a database that grew from empty: the optimizer then trusts them on every lookup.
    bool freshStatistics = false;
};

struct GeneratorReport {
    qint64 contracts = 0;
    qint64 clients = 0;
    qint64 postings = 0;
    qint64 tranches = 0;
    double seconds = 0.0;
};

// Creates the database file (which must not exist) from the fixture's creation script and fills
// it.
GeneratorReport generateLoanDatabase(const QString& path, const GeneratorOptions& options);

} // namespace bench
