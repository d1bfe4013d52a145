// A reporting period: whole months, from the first day of its first month to the last day of its
// last one. Made once where a period enters the program (the window's four lists, MM/YYYY on the
// command line, an OKREs row) and passed on as a value; its texts are derived from it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace core {

class Period {
public:
    // The years the period lists offer: 1985 to the current year + 1.
    static constexpr int kFirstYear = 1985;

    Period() = default; // no period (before any import or opening)

    // The window's four lists: each month a whole number 1..12 (a leading zero or none), each
    // year four digits within the offered years, the from-month not after the to-month. Texts
    // are compared as numbers; nullopt for anything else (the caller gives the period warning).
    static std::optional<Period> fromSelection(const QString& fromMonth, const QString& fromYear,
                                               const QString& toMonth, const QString& toYear);
    // The same check on numbers (the command line's MM/YYYY).
    static std::optional<Period> fromMonths(int fromMonth, int fromYear, int toMonth, int toYear);
    // A stored period, as OKRES keeps its days.
    static Period ofDays(const QDate& first, const QDate& last);

    bool isValid() const { return first_.isValid() && last_.isValid(); }
    QDate first() const { return first_; } // first day of the first month
    QDate last() const { return last_; } // last day of the last month
    QDateTime start() const { return QDateTime(first_, QTime(0, 0)); }
    QDateTime end() const { return QDateTime(last_, QTime(23, 59, 59, 999)); } // the end of the last day
    QString firstText() const; // 2013-01-01
    QString lastText() const; // 2013-06-30

    bool operator==(const Period&) const = default;

private:
    Period(QDate first, QDate last) : first_(first), last_(last) {}
    QDate first_;
    QDate last_;
};

// The period shown in the window: its OKRES id, the id of the period before it when it was
// created (what an import carries over from), and the period-loaded flag.
struct PeriodState {
    Period period;
    int currentId = 0; // ID_OK of the period imported or shown; 0 before any
    int previousId = 0; // highest ID_OK before the current row was created; 0 when none
    // When the import stored the current row (its DATAW): with the id it names the one import the
    // window holds, which a save finds again or refuses. Null for a row that has none.
    QDateTime importedAt;
    bool loaded = false; // period-loaded flag
};

} // namespace core
