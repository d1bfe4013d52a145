// What an import step runs on in a test: a loan-accounting fixture database, an empty reporting
// database of its own (its folder is the program's home), a session attached to both, a
// recording prompter and progress.
#pragma once

#include <stdexcept>
#include <vector>

#include "core/Formats.h"
#include "core/Progress.h"
#include "core/ShownPeriod.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"
#include "import/ImportRun.h"
#include "support/RecordingPrompter.h"
#include "support/ReportingDb.h"

namespace importtest {

class RecordingProgress : public core::Progress {
public:
    void setValue(int percent) override { values.push_back(percent); }
    void pulse() override { ++pulses; }
    std::vector<int> values;
    int pulses = 0;
};

struct Env : testsupport::ReportingSession {
    fixtures::LoanDb loan;
    RecordingProgress progress;
    data::Session& s = session;

    explicit Env(fixtures::TextColumns text = fixtures::TextColumns::Utf8)
        : ReportingSession(QStringLiteral("ksu.fdb")), loan(text)
    {
        s.db.attachTarvo(loan.params());
        setPeriod({2013, 1, 1}, {2013, 6, 30}, 1, 0);
    }
    // The loan database goes before the session that holds it would let it go.
    ~Env() { s.db.disconnectAll(); }

    // The period as the import run sets it: from the first day of from's month to the end of
    // the last day of to's month.
    void setPeriod(QDate from, QDate to, int currentId, int previousId)
    {
        core::PeriodState& p = shown.period;
        p.period = core::Period::ofDays(from, to);
        p.currentId = currentId;
        p.previousId = previousId;
    }

    // What the run tells the user through: the recording prompter and progress, the error
    // report kept.
    import::ImportServices services() { import::ImportServices sv;
    sv.prompter = &prompter;
    sv.progress = &progress;
    sv.showErrorReport = [this](const core::Document& doc) {
        errorReportShown = doc;
        ++errorReportsShown;
    };
    return sv;
} core::Document errorReportShown;
int errorReportsShown = 0;

// Runs a statement on the reporting database (setting up earlier periods) and commits.
void ksu(const QString& sql)
{
    fb::Query q(s.db.reporting(), sql);
    q.execute();
    s.db.commitReporting();
}

// All rows of a reporting query, each row's columns as texts joined by "|".
QStringList rows(const QString& sql)
{
    QStringList out;
    fb::Query q(s.db.reporting(), sql);
    q.execute();
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.columnCount(); ++i)
            cols << (q.isNull(i) ? QStringLiteral("<null>") : q.text(i));
        out << cols.join(u'|');
    }
    return out;
}
}; // namespace importtest

} // namespace importtest
