#include "cli/PeriodArgs.h"

#include "cli/Commands.h"
#include "period/PeriodData.h"

namespace cli {

std::unique_ptr<data::Session> openPeriodOf(const QString& from, const QString& to)
{
    const std::optional<core::Period> period = periodOf(from, to);
    auto session = openSession(true);
    if (period::openPeriod(*session, period) != period::OpenOutcome::Opened)
        return nullptr;
    return session;
}

} // namespace cli
