#include "cli/PeriodArgs.h"

#include "cli/Commands.h"
#include "period/PeriodData.h"

namespace cli {

std::unique_ptr<data::Session> openPeriodOf(const QString& from, const QString& to)
{
    const Month a = parseMonth(from);
    const Month b = parseMonth(to);
    auto session = openSession(true);
    const auto two = [](int month) { return QString::number(month).rightJustified(2, QLatin1Char('0')); };
    if (period::openPeriod(*session, two(a.month), QString::number(a.year), two(b.month), QString::number(b.year))
        != period::OpenOutcome::Opened)
        return nullptr;
    return session;
}

} // namespace cli
