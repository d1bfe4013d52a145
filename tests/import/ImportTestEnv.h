// What an import step runs on in a test: a loan-accounting fixture database, an empty reporting
// database of its own, a session attached to both, a recording prompter and progress.
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "core/Formats.h"
#include "core/Progress.h"
#include "core/ShownPeriod.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"
#include "import/ImportRun.h"
#include "support/RecordingPrompter.h"
#include "support/TempDb.h"

namespace importtest {

class RecordingProgress : public core::Progress {
public:
    void setValue(int percent) override { values.push_back(percent); }
    void pulse() override { ++pulses; }
    std::vector<int> values;
    int pulses = 0;
};

// An empty reporting database is made once per schema text and copied for every test.
inline QString reportingTemplate()
{
    static const QString path = [] {
        const QByteArray hash =
            // The script and what the creation stores beside it (the lock row).
            QCryptographicHash::hash(data::reportingSchemaScript().toUtf8() + "|BLOKADA row", QCryptographicHash::Sha1)
                .toHex()
                .left(16);
        const QString target =
            QDir(QDir::tempPath())
                .filePath(QStringLiteral("tarvors-reporting-template-%1.fdb").arg(QString::fromLatin1(hash)));
        if (QFile::exists(target))
            return target;
        QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("tarvors-reporting-XXXXXX")));
        const QString fresh = dir.filePath(QStringLiteral("ksu.fdb"));
        fb::ConnectParams p;
        p.path = fresh;
        p.user = QStringLiteral("SYSDBA");
        data::createReportingDatabase(p);
        QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"),
                                                   QStringLiteral("-user"), QStringLiteral("SYSDBA"), fresh});
        if (!QFile::exists(target)
            && std::rename(fresh.toLocal8Bit().constData(), target.toLocal8Bit().constData()) != 0
            && !QFile::exists(target))
            throw std::runtime_error("cannot store the reporting template");
        return target;
    }();
    return path;
}

struct Env {
    fixtures::LoanDb loan;
    testsupport::TempDir dir;
    testsupport::RecordingPrompter prompter;
    RecordingProgress progress;
    data::Session s;
    core::ShownPeriod shown;

    explicit Env(fixtures::TextColumns text = fixtures::TextColumns::Utf8) : loan(text)
    {
        fb::ConnectParams ksu;
        ksu.path = dir.filePath(QStringLiteral("ksu.fdb"));
        ksu.user = QStringLiteral("SYSDBA");
        if (!QFile::copy(reportingTemplate(), ksu.path))
            throw std::runtime_error("cannot copy the reporting template");
        QFile::setPermissions(ksu.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
        s.db.attachKsu(ksu);
        s.db.attachTarvo(loan.params());
        s.folders = data::ProgramFolders::portableIn(dir.path());
        setPeriod({2013, 1, 1}, {2013, 6, 30}, 1, 0);
    }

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
    import::ImportServices services(){import::ImportServices sv;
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
