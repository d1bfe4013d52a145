// The working copy of a period: every field of the five tabs by its window name (a FieldName:
// a literal is checked against the catalogue when it compiles). Import, load,
// save, the XML writer and the printed summary read and write it; the window binds to it.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <optional>

#include "core/Catalogue.h"
#include "core/FieldName.h"
#include "core/Money.h"

namespace core {

class PeriodSheet {
public:
    PeriodSheet();

    // Text fields and lists.
    QString text(FieldName field) const;
    void setText(FieldName field, const QString& value);

    // Count fields (and Okres_spl): empty is a real state.
    std::optional<qint64> count(FieldName field) const;
    qint64 countOrZero(FieldName field) const { return count(field).value_or(0); }
    void setCount(FieldName field, std::optional<qint64> value);

    // Value fields (4 decimals) and ratio fields (rounded half-even to 2 decimals on set).
    std::optional<Money> value(FieldName field) const;
    Money valueOrZero(FieldName field) const { return value(field).value_or(Money()); }
    void setValue(FieldName field, std::optional<Money> value);

    // The date picker.
    QDate date(FieldName field) const;
    void setDate(FieldName field, const QDate& value);

    // The text the field shows: counts as digits, values and ratios with 2 decimals and the
    // locale's separator (no grouping) plus the field's suffix, empty when empty; texts as held.
    QString displayText(FieldName field) const;

    // Sets a field from a text as the window would take it (counts: whole number or empty,
    // values: amount or empty); unconvertible text leaves the field empty.
    void setFromText(FieldName field, const QString& text);

    void clear(); // every field empty

    bool operator==(const PeriodSheet& o) const;

private:
    const FieldInfo& info(FieldName field, FieldKind expected1, FieldKind expected2) const;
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
