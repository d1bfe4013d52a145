// The import run behind "Zaimportuj dane": creates or replaces the period's rows and runs the
// import steps in their fixed order, leaving the period open for editing.
#pragma once

#include <QString>

namespace data {
struct Session;
}

namespace import {

enum class ImportResult {
    New,            // a new period was imported
    Overwritten,    // an imported period was replaced after the user agreed
    Refused,        // the period selection is not valid; nothing was written
    Declined,       // the user declined to replace the period; nothing was changed
};

struct ImportOutcome {
    ImportResult result = ImportResult::Refused;
    int errorCount = 0;     // error rows of the import error report
    QString pdfPath;        // the import report document as the outcome message shows it
    QString message;        // the outcome message ("" when refused or declined)
};

// The outcome messages: head + the document's path.
QString outcomeHead(bool overwritten, int errorCount);

// Runs the import of the period picked in the four period lists. Messages go through the
// session's prompter, progress to its progress. Database errors propagate (every step commits as
// it goes, so what finished stays stored).
ImportOutcome runImport(data::Session& session, const QString& odmc, const QString& odrok, const QString& domc,
                        const QString& dorok);

// Copies the previous period's capital components to the current one, each with the next free
// ID_SKL, committing after every row.
void carryOverCapitalComponents(data::Session& session);

} // namespace import
