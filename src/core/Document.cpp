#include "core/Document.h"

namespace core {

void Document::clearGrid()
{
    columns_ = 2;
    rows_ = QVector<QVector<QString>>(2, QVector<QString>(2));
}

int Document::setCell(int column, int row, const QString& text)
{
    if (column < 0 || row < 0)
        return column;
    if (column >= columns_) {
        columns_ = column + 1;
        for (auto& r : rows_)
            r.resize(columns_);
    }
    if (row >= rows_.size())
        rows_.resize(row + 1, QVector<QString>(columns_));
    rows_[row][column] = text;
    return column + 1;
}

QString Document::cell(int column, int row) const
{
    if (column < 0 || row < 0 || row >= rows_.size() || column >= columns_)
        return {};
    return rows_[row][column];
}

QString wrapName(const QString& name)
{
    QString out = name.left(33);
    if (name.size() > 33)
        out += QLatin1Char('\r') + name.mid(33, 33);
    if (name.size() > 66)
        out += QLatin1Char('\r') + name.mid(66, 33);
    return out;
}

} // namespace core
