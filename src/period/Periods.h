// Reporting periods: the period selection and its check, the period's dates and texts, finding
// and creating OKRES rows, the period captions and the group table of the component dictionary.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/PeriodState.h"

namespace data {
struct Session;
}

namespace period {

// Items of the period lists: months "01".."12"; years "1985" to the given year + 1.
QStringList monthItems();
QStringList yearItems(int currentYear);
QStringList yearItems();                                // current year of the system clock

// The selection is valid when each month is a whole number 1..12, each year a four-digit whole
// number from 1985 to the current year + 1 (the years the lists offer), and from-year < to-year or (same year and from-month <= to-month), compared as numbers.
// False for any unusable text; the caller shows its own period warning.
bool checkPeriodSelection(const QString& odmc, const QString& odrok, const QString& domc, const QString& dorok);

// Start = midnight of day 1 of the from-month; end = 23:59:59.999 of the last day of the to-month;
// and their texts (2013-01-01). Throws std::invalid_argument when a text is no usable number
// (callers check the selection first).
void computePeriodDates(core::PeriodState& state, const QString& odmc, const QString& odrok, const QString& domc,
                        const QString& dorok);
void computePeriodDates(data::Session& session, const QString& odmc, const QString& odrok, const QString& domc,
                        const QString& dorok);

// The OKRES row whose ODK and DOK fall on the start and end days of the session's period; the
// lowest ID_OK when several match.
std::optional<int> findPeriod(data::Session& session);

// Inserts the OKRES row of the session's period with the next id: previous id := highest ID_OK
// (0 when none), current id := previous + 1. Commits retaining.
void createPeriod(data::Session& session);

// The caption pair shown on every tab: "od " + start text, "do " + end text.
QString captionFrom(const core::PeriodState& state);
QString captionTo(const core::PeriodState& state);

// Reads the top-level rows (Grupa 0) of SLOWNIKI into session.groups in the order returned.
void loadGroupTable(data::Session& session);

} // namespace period
