// Tables for spreadsheets: a header line and rows of typed cells, written as CSV (UTF-8, commas,
// a header line, amounts with '.' and two decimals) or XLSX (numbers as number cells, amounts
// formatted to two decimals). Both files are written all or nothing (core::AtomicFile).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include "core/Money.h"

namespace spreadsheet {

struct Cell {
    enum class Kind { Empty, Text, Integer, Amount };
    Kind kind = Kind::Empty;
    QString text;
    qint64 integer = 0;
    core::Money amount;

    static Cell empty() { return {}; }
    static Cell of(const QString& t) { return {Kind::Text, t, 0, {}}; }
    static Cell of(qint64 n) { return {Kind::Integer, {}, n, {}}; }
    static Cell of(int n) { return of(qint64(n)); }
    static Cell of(core::Money m) { return {Kind::Amount, {}, 0, m}; }
};

using Row = std::vector<Cell>;

struct Table {
    QString title; // the XLSX sheet's name (cut to 31 characters, no []:*?/\)
    QStringList header;
    std::vector<Row> rows;
};

enum class Format { Csv, Xlsx };

// The CSV text: the header, then a line per row; a cell with a comma, quote or line break is
// quoted. Amounts "1234.50", whole numbers as they are, empty cells empty.
QByteArray csvBytes(const Table& table);
// The XLSX file's bytes.
QByteArray xlsxBytes(const Table& table);

// Writes the table to `path` in the format; throws std::runtime_error with a Polish message.
void write(const QString& path, const Table& table, Format format);
// Xlsx for a name ending in ".xlsx" (any case), else Csv.
Format formatOfPath(const QString& path);

} // namespace spreadsheet
