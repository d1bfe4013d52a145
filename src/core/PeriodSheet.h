// The working copy of a period: every field of the five tabs by its window name. Import, load,
// save, the XML writer and the printed summary read and write it; the window binds to it.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <optional>

#include "core/Catalogue.h"
#include "core/Money.h"

namespace core {

class PeriodSheet {
public:
    PeriodSheet();

    // Text fields and lists.
    QString text(const QString& field) const;
    void setText(const QString& field, const QString& value);

    // Count fields (and Okres_spl): empty is a real state.
    std::optional<qint64> count(const QString& field) const;
    qint64 countOrZero(const QString& field) const { return count(field).value_or(0); }
    void setCount(const QString& field, std::optional<qint64> value);

    // Value fields (4 decimals) and ratio fields (rounded half-even to 2 decimals on set).
    std::optional<Money> value(const QString& field) const;
    Money valueOrZero(const QString& field) const { return value(field).value_or(Money()); }
    void setValue(const QString& field, std::optional<Money> value);

    // The date picker.
    QDate date(const QString& field) const;
    void setDate(const QString& field, const QDate& value);

    // The text the field shows: counts as digits, values and ratios with 2 decimals and the
    // locale's separator (no grouping) plus the field's suffix, empty when empty; texts as held.
    QString displayText(const QString& field) const;

    // Sets a field from a text as the window would take it (counts: whole number or empty,
    // values: amount or empty); unconvertible text leaves the field empty.
    void setFromText(const QString& field, const QString& text);

    void clear();                                       // every field empty

    bool operator==(const PeriodSheet& o) const;

private:
    const FieldInfo& info(const QString& field, FieldKind expected1, FieldKind expected2) const;
    QHash<QString, QString> texts_;
    QHash<QString, std::optional<qint64>> counts_;
    QHash<QString, std::optional<Money>> values_;
    QHash<QString, QDate> dates_;
};

// Running sums of the entry rules: recompute the count and value sums of grouping g from its members.
void recomputeCountSum(PeriodSheet& sheet, const Grouping& g);
void recomputeValueSum(PeriodSheet& sheet, const Grouping& g);
void recomputeAllSums(PeriodSheet& sheet);

} // namespace core
