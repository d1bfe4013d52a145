#include "cli/PeriodArgs.h"

#include "cli/Commands.h"
#include "period/PeriodData.h"

namespace cli {

std::unique_ptr<OpenedPeriod> openPeriodOf(const QString& from, const QString& to)
{
    const std::optional<core::Period> period = periodOf(from, to);
    auto opened = std::make_unique<OpenedPeriod>();
    opened->session = openSession(true);
    opened->snapshot = std::make_unique<data::ReadSnapshot>(opened->session->db);
    if (period::openPeriod(*opened->session, opened->shown, period, prompter(), &progress())
        != period::OpenOutcome::Opened)
        return nullptr;
    return opened;
}

} // namespace cli
