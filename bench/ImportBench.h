// The import benchmark: one 12-month import into a fresh reporting database against one plain
// aggregate scan of every posting of the same loan-accounting database.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace bench {

// year 0: the last year that has postings. Prints both times, their ratio and the time of each
// stretch of the import's progress. Returns the exit code.
int runImportBench(const QString& loanDbPath, int year);

// Runs one select with the dates bound in order as parameters; prints the rows read and the time.
int timeStatement(const QString& loanDbPath, const QString& sql, const QList<QDate>& dates);

// The loan statistics' sources against the one-statement forms they replace, for the 12 months
// of year. Prints each comparison; returns 0 when all agree.
int verifySources(const QString& loanDbPath, int year);

} // namespace bench
