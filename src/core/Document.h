// The frame of the import documents and the printed summary: header lines plus a grid of text
// cells addressed by column and row from 0, growing on demand.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace core {

class Document {
public:
    Document() { clearGrid(); }

    // Every cell empty; 2 columns and 2 rows.
    void clearGrid();
    // Writes a cell and returns column + 1; a negative column writes nothing and is returned unchanged.
    int setCell(int column, int row, const QString& text);
    QString cell(int column, int row) const;            // empty outside the grid
    int columnCount() const { return columns_; }
    int rowCount() const { return rows_.size(); }

    void addHeaderLine(const QString& line) { header_.append(line); }
    void clearHeader() { header_.clear(); }
    const QStringList& headerLines() const { return header_; }
    QString headerText() const { return header_.join(QLatin1Char('\n')); }   // the WARUNKI variable

private:
    QVector<QVector<QString>> rows_;
    int columns_ = 0;
    QStringList header_;
};

// Name wrapping of the documents: characters 1-33, then "\r" and 34-66, then "\r" and 67-99;
// characters after the 99th are dropped.
QString wrapName(const QString& name);

} // namespace core
