// The period words of the commands that work on an imported period (show, export-xml, print).
#pragma once

#include <QString>

#include <memory>

#include "core/ShownPeriod.h"
#include "data/ReadSnapshot.h"
#include "data/Session.h"

namespace cli {

struct OpenedPeriod {
    std::unique_ptr<data::Session> session;
    // Everything the command reads, from the opening to its output, comes from one committed
    // state: an overwrite committed meanwhile never mixes into it.
    std::unique_ptr<data::ReadSnapshot> snapshot;
    core::ShownPeriod shown;
};

// Opens the period FROM TO (MM/YYYY each) as "Edycja okresu" does, on a new session with both
// databases, in a read snapshot that lasts as long as the result. Returns nothing when the
// opening stopped with a warning (already on stderr).
std::unique_ptr<OpenedPeriod> openPeriodOf(const QString& from, const QString& to);

} // namespace cli
