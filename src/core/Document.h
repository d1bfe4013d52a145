// The frame of the import documents and the printed summary: header lines plus a grid of text
// cells addressed by column and row from 0, growing on demand.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace core {

class Document {
public:
    Document() { clearGrid(); }

    // Every cell empty; 2 columns and 2 rows.
    void clearGrid();
    // Writes a cell and returns column + 1; a negative column writes nothing and is returned unchanged.
    int setCell(int column, int row, const QString& text);
    QString cell(int column, int row) const; // empty outside the grid
    // The same text without a copy; valid until the grid is next changed.
    QStringView cellView(int column, int row) const;
    int columnCount() const { return columns_; }
    int rowCount() const { return rows_; }

    void addHeaderLine(const QString& line) { header_.append(line); }
    void clearHeader() { header_.clear(); }
    const QStringList& headerLines() const { return header_; }
    QString headerText() const { return header_.join(QLatin1Char('\n')); } // the WARUNKI variable

private:
    // An import report holds hundreds of thousands of short texts: they are kept one after the
    // other in blocks of characters, a cell being where its text starts and how long it is, rather
    // than a string (and a row vector) of their own each.
    static constexpr qsizetype kBlock = 32768; // characters per block
    struct Cell {
        quint32 at = 0; // block * kBlock + offset; for a text longer than a block, its index in long_
        quint32 size = 0; // 0: empty
    };
    void widen(int columns);
    Cell store(QStringView text);

    std::vector<Cell> cells_; // row by row, columns_ to a row
    int columns_ = 0;
    int rows_ = 0;
    std::vector<std::vector<char16_t>> blocks_; // each reserved to kBlock and never grown beyond
    std::vector<QString> long_;
    QStringList header_;
};

// Name wrapping of the documents: characters 1-33, then "\r" and 34-66, then "\r" and 67-99;
// characters after the 99th are dropped.
QString wrapName(const QString& name);

} // namespace core
