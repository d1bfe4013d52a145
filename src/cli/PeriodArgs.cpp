#include "cli/PeriodArgs.h"

#include "cli/Commands.h"
#include "period/PeriodData.h"

namespace cli {

std::unique_ptr<OpenedPeriod> openPeriodOf(const QString& from, const QString& to)
{
    const core::Period period = periodOf(from, to);
    auto opened = std::make_unique<OpenedPeriod>();
    opened->session = openSession(false);
    opened->snapshot = std::make_unique<data::ReadSnapshot>(opened->session->db);
    if (!period::readStoredPeriod(*opened->session, opened->shown, period, &progress())) {
        printErr(period::kNotImportedText + QLatin1Char('\n'));
        return nullptr;
    }
    return opened;
}

} // namespace cli
