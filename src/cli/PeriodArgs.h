// The period words of the commands that read an imported period (show, check, export-xml, print).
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

// The stored period FROM TO (MM/YYYY each) read as "Edycja okresu" fills the window, on a new
// session with the reporting database alone (these commands only read what is stored, so the
// loan-accounting database may be missing), in a read snapshot that lasts as long as the result.
// UsageError for words that are no period; nothing when the period was never imported (the
// warning already on stderr).
std::unique_ptr<OpenedPeriod> openPeriodOf(const QString& from, const QString& to);

} // namespace cli
