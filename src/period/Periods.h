// The period lists of the window and the captions of a shown period.
#pragma once

#include <QString>
#include <QStringList>

#include "core/Period.h"

namespace period {

// Items of the period lists: months "01".."12"; years "1985" to the given year + 1.
QStringList monthItems();
QStringList yearItems(int currentYear);
QStringList yearItems(); // current year of the system clock

// The caption pair shown on every tab: "od " + first day, "do " + last day.
QString captionFrom(const core::Period& period);
QString captionTo(const core::Period& period);

} // namespace period
