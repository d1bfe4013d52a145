// The period words of the commands that read an imported period (show, check, export-xml, print).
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

// The stored period FROM TO (MM/YYYY each) read as "Edycja okresu" fills the window, on a new
// session with the reporting database alone: these commands only read what is stored, so the
// loan-accounting database may be missing. UsageError for words that are no period; nothing when
// the period was never imported (the warning already on stderr).
std::unique_ptr<OpenedPeriod> openPeriodOf(const QString& from, const QString& to);

} // namespace cli
