// The import benchmark: one 12-month import into a fresh reporting database against one plain
// aggregate scan of every posting of the same loan-accounting database.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

namespace bench {

struct RunOptions {
    QString db; // the loan-accounting database; empty with contracts: a temporary one
    int contracts = 0; // > 0: generate db with this many contracts when it does not exist
    std::uint64_t seed = 42; // of the generated database
    int year = 0; // 0: the last year that has postings
};

// Prints both times with the peak memory of each, their ratio, and the time and peak memory of
// each stretch of the import's progress. Returns the exit code.
int runImportBench(const RunOptions& options);

// The process's peak resident memory (VmHWM) in MiB since the last call, which starts the next
// measure (0 where /proc does not tell).
double takePeakMiB();

// Runs one select with the dates bound in order as parameters; prints the rows read and the time.
int timeStatement(const QString& loanDbPath, const QString& sql, const QList<QDate>& dates);

// The loan statistics' sources against the one-statement forms they replace, for the 12 months
// of year. Prints each comparison; returns 0 when all agree.
int verifySources(const QString& loanDbPath, int year);

} // namespace bench
