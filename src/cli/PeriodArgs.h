// The period words of the commands that work on an imported period (show, export-xml, print).
#pragma once

#include <QString>

#include <memory>

#include "core/ShownPeriod.h"
#include "data/Session.h"

namespace cli {

struct OpenedPeriod {
    std::unique_ptr<data::Session> session;
    core::ShownPeriod shown;
};

// Opens the period FROM TO (MM/YYYY each) as "Edycja okresu" does, on a new session with both
// databases. Returns nothing when the opening stopped with a warning (already on stderr).
std::unique_ptr<OpenedPeriod> openPeriodOf(const QString& from, const QString& to);

} // namespace cli
