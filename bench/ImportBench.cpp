#include "ImportBench.h"

#include <QElapsedTimer>

#include <cstdio>

#include "fb/Fb.h"

namespace bench {

namespace {

fb::ConnectParams embedded(const QString& path)
{
    fb::ConnectParams p;
    p.path = path;
    p.user = QStringLiteral("SYSDBA");
    return p;
}

} // namespace

int timeStatement(const QString& loanDbPath, const QString& sql, const QList<QDate>& dates)
{
    fb::Database db;
    db.attach(embedded(loanDbPath));
    fb::Transaction tr(db);
    for (int round = 1; round <= 2; ++round) {
        QElapsedTimer t;
        t.start();
        fb::Query q(tr, sql);
        for (int i = 0; i < dates.size(); ++i)
            q.bindDate(i, dates[i]);
        q.execute();
        qint64 rows = 0;
        while (q.next())
            ++rows;
        std::printf("round %d: %lld rows in %.3f s\n", round, (long long)rows, t.nsecsElapsed() / 1e9);
    }
    return 0;
}

int runImportBench(const QString&, int)
{
    std::fprintf(stderr, "tarvors-bench run: not built yet\n");
    return 1;
}

} // namespace bench
