/*
 * Keeps a grid of cells stored row by row, whose texts are packed into shared character blocks.
 * setCell grows the grid as needed and records where each text lands through store. cellView finds
 * a cell's text again from its offset and length. clearGrid drops both the cells and their texts.
 */
#include "core/Document.h"

#include <algorithm>

namespace core {

void Document::clearGrid()
{
    columns_ = 2;
    rows_ = 2;
    // shrink_to_fit hands back the memory of a large earlier report instead of keeping its
    // capacity.
    cells_.assign(4, Cell());
    cells_.shrink_to_fit();
    blocks_.clear();
    blocks_.shrink_to_fit();
    long_.clear();
}

void Document::widen(int columns)
{
    // Rows are contiguous, so every row has to move to its new stride; the added columns start
    // empty.
    std::vector<Cell> wider(size_t(rows_) * size_t(columns));
    for (int r = 0; r < rows_; ++r)
        std::copy_n(cells_.begin() + qsizetype(r) * columns_, columns_, wider.begin() + qsizetype(r) * columns);
    cells_.swap(wider);
    columns_ = columns;
}

Document::Cell Document::store(QStringView text)
{
    Cell c;
    c.size = quint32(text.size());
    if (text.isEmpty())
        return c;
    // A text longer than a block goes to long_; cellView tells it apart by its size alone, so a
    // text of exactly kBlock characters still goes into a block.
    if (text.size() > kBlock) {
        c.at = quint32(long_.size());
        long_.push_back(text.toString());
        return c;
    }
    if (blocks_.empty() || qsizetype(blocks_.back().size()) + text.size() > kBlock) {
        blocks_.emplace_back();
        blocks_.back().reserve(size_t(kBlock));
    }
    std::vector<char16_t>& block = blocks_.back();
    // Example: offset 100 in block 1 gives 32768 + 100 = 32868, which cellView splits back into
    // 32868 / 32768 = 1 and 32868 % 32768 = 100.
    c.at = quint32((blocks_.size() - 1) * size_t(kBlock) + block.size());
    block.insert(block.end(), text.utf16(), text.utf16() + text.size());
    return c;
}

int Document::setCell(int column, int row, const QString& text)
{
    // A negative row also writes nothing and returns the column unchanged.
    if (column < 0 || row < 0)
        return column;
    if (column >= columns_)
        widen(column + 1);
    if (row >= rows_) {
        rows_ = row + 1;
        cells_.resize(size_t(rows_) * size_t(columns_));
    }
    cells_[size_t(row) * size_t(columns_) + size_t(column)] = store(text);
    return column + 1;
}

QStringView Document::cellView(int column, int row) const
{
    if (column < 0 || row < 0 || row >= rows_ || column >= columns_)
        return {};
    const Cell& c = cells_[size_t(row) * size_t(columns_) + size_t(column)];
    if (c.size == 0)
        return {};
    if (c.size > quint32(kBlock))
        return long_[c.at];
    const std::vector<char16_t>& block = blocks_[c.at / quint32(kBlock)];
    return QStringView(block.data() + c.at % quint32(kBlock), qsizetype(c.size));
}

QString Document::cell(int column, int row) const
{
    return cellView(column, row).toString();
}

QString wrapName(const QString& name)
{
    QString out = name.left(33);
    // A 40-character name becomes characters 1-33, then "\r", then characters 34-40.
    if (name.size() > 33)
        out += QLatin1Char('\r') + name.mid(33, 33);
    if (name.size() > 66)
        out += QLatin1Char('\r') + name.mid(66, 33);
    return out;
}

} // namespace core
