#include "data/Upgrade.h"

#include <QStringList>

#include "core/Prompter.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "fb/Fb.h"

namespace data {

QString dropLoanSizeBreakdownStatement()
{
    // clang-format off
    static const char* const prefixes[] = {"MIKRO", "MALE", "SREDNIE", "INNE", "EKO", "OBROT", "INWES",
                                           "IO", "PROD", "HAN", "US", "BUD", "RO", "IN"};
    static const char* const letters[] = {"L", "W"};
    static const char* const bands[] = {"_10", "_10_30", "_30_50", "_50_120", "_120_300", "_300"};
    // clang-format on
    QStringList clauses;
    for (const char* prefix : prefixes)
        for (const char* letter : letters)
            for (const char* band : bands)
                clauses << QStringLiteral("DROP %1%2%3")
                               .arg(QLatin1String(prefix), QLatin1String(letter), QLatin1String(band));
    return QStringLiteral("ALTER TABLE POZYCZKI ") + clauses.join(QLatin1Char(',')) + QLatin1Char(';');
}

namespace {

// A dictionary that repeats a code cannot take the unique key; the user must load a good one.
QString repeatedDictionaryCodes(fb::Transaction& tr)
{
    fb::Query q(tr, QStringLiteral("select kod, count(*) from slowniki group by kod having count(*) > 1 order by kod"));
    QStringList repeated;
    try {
        q.execute();
        while (q.next())
            repeated << QStringLiteral("%1 (%2 razy)")
                            .arg(q.isNull(0) ? QStringLiteral("pusty") : q.text(0))
                            .arg(q.integer(1));
    } catch (const fb::Error&) {
        return {}; // no such table: the statement fails on its own
    }
    if (repeated.isEmpty())
        return {};
    return QStringLiteral("Słownik składników powtarza kody: %1.\rKody muszą być niepowtarzalne; wczytaj poprawny "
                          "słownik i wybierz \u201EInstalacja wersji\u201D ponownie.")
        .arg(repeated.join(QStringLiteral(", ")));
}

// The statement of the creation script that starts with `head`.
QString schemaStatement(const QString& head)
{
    for (const QString& st : splitSqlScript(reportingSchemaScript()))
        if (st.startsWith(head))
            return st;
    return {};
}

} // namespace

const std::vector<UpgradeStatement>& upgradeStatements()
{
    using T = UpgradeStatement::Target;
    // clang-format off
    static const std::vector<UpgradeStatement> list = {
        {T::Reporting, QStringLiteral("ALTER TABLE AKT_STR ADD PO_31_180_L INTEGER;")},
        {T::Reporting, QStringLiteral("ALTER TABLE AKT_STR ADD PO_31_180_W DECIMAL(15,2);")},
        {T::Reporting, QStringLiteral("ALTER TABLE AKT_STR ADD PO_180_L INTEGER;")},
        {T::Reporting, QStringLiteral("ALTER TABLE AKT_STR ADD PO_180_W DECIMAL(15,2);")},
        {T::Reporting, QStringLiteral("ALTER TABLE AKT_STR ADD PW_L INTEGER;")},
        {T::Reporting, QStringLiteral("ALTER TABLE AKT_STR ADD PW_W DECIMAL(15,2);")},
        {T::Reporting, QStringLiteral("ALTER TABLE ZASADY ADD WYM_TECH VARCHAR(5);")},
        {T::Reporting, QStringLiteral("ALTER TABLE ZASADY ADD WYM_EKO VARCHAR(5);")},
        {T::Reporting, QStringLiteral("ALTER TABLE ZASADY ADD WYM_USL VARCHAR(5);")},
        {T::Reporting, QStringLiteral("ALTER TABLE ZASADY ADD ET_ZAW VARCHAR(5);")},
        {T::Reporting, dropLoanSizeBreakdownStatement()},
        {T::Reporting, QStringLiteral("ALTER TABLE POZYCZKI ADD GOR_LS INTEGER,ADD GOR_WS DECIMAL(15,2),"
                                      "ADD DZIAL_LS INTEGER,ADD DZIAL_WS DECIMAL(15,2),"
                                      "ADD TRAN_LS INTEGER,ADD TRAN_WS DECIMAL(15,2);")},
        {T::Reporting, QStringLiteral("ALTER TABLE POZYCZKI ALTER PROD_LS TO PRZET_LS, ALTER PROD_WS TO PRZET_WS;")},
        {T::Reporting, QStringLiteral("ALTER TABLE POZYCZKI ADD JVL_10 INTEGER,ADD JVW_10 DECIMAL(15,2),"
                                      "ADD JVL_10_30 INTEGER,ADD JVW_10_30 DECIMAL(15,2),"
                                      "ADD JVL_30_50 INTEGER,ADD JVW_30_50 DECIMAL(15,2),"
                                      "ADD JVL_50_120 INTEGER,ADD JVW_50_120 DECIMAL(15,2),"
                                      "ADD JVL_120_300 INTEGER,ADD JVW_120_300 DECIMAL(15,2),"
                                      "ADD JVL_300 INTEGER,ADD JVW_300 DECIMAL(15,2);")},
        {T::Reporting, QStringLiteral("ALTER TABLE POZYCZKI ADD S_PRZP_LS INTEGER,ADD S_PRZP_WS DECIMAL(15,2),"
                                      "ADD S_PRZK_LS INTEGER,ADD S_PRZK_WS DECIMAL(15,2),"
                                      "ADD PL_KOB_LS INTEGER,ADD PL_KOB_WS DECIMAL(15,2),"
                                      "ADD PL_MEN_LS INTEGER,ADD PL_MEN_WS DECIMAL(15,2),"
                                      "ADD PL_POZ_LS INTEGER,ADD PL_POZ_WS DECIMAL(15,2),"
                                      "ADD RK_POC_LS INTEGER,ADD RK_POC_WS DECIMAL(15,2),"
                                      "ADD RK_KOL_LS INTEGER,ADD RK_KOL_WS DECIMAL(15,2),"
                                      "ADD MZ_WIEJ_LS INTEGER,ADD MZ_WIEJ_WS DECIMAL(15,2),"
                                      "ADD MZ_MIEJ_LS INTEGER,ADD MZ_MIEJ_WS DECIMAL(15,2);")},
        {T::Reporting, QStringLiteral("ALTER TABLE AKT_STR DROP WSCO_L, DROP WSCO_W;")},
        {T::Reporting, QStringLiteral("CREATE TABLE DANE_KAP (ID_OK INTEGER,ID INTEGER,ZRODLO INTEGER,"
                                      "NAZWA VARCHAR(100),KWOTA DECIMAL(15,2),DATAW TIMESTAMP,WPROWADZIL INTEGER);")},
        {T::Reporting, QStringLiteral("CREATE SEQUENCE DKAP_GEN;")},
        {T::Reporting, QStringLiteral("CREATE trigger dane_kap_bi0 for dane_kap active before insert position 0 "
                                      "AS begin NEW.id = GEN_ID(DKAP_GEN,1); end")},
        {T::Reporting, QStringLiteral("ALTER TABLE ZASADY ALTER WYM_TECH TYPE VARCHAR(15) CHARACTER SET NONE,"
                                      "ALTER WYM_EKO TYPE VARCHAR(15) CHARACTER SET NONE, "
                                      "ALTER WYM_USL TYPE VARCHAR(15) CHARACTER SET NONE,"
                                      "ALTER ET_ZAW TYPE VARCHAR(15) CHARACTER SET NONE;")},
        {T::Reporting, QStringLiteral("ALTER TABLE ZASADY ADD OKRES_SPL INTEGER;")},
        {T::LoanAccounting, QStringLiteral("ALTER TABLE WNIOSKI ADD OBSZAR INTEGER;")},
        {T::LoanAccounting, QStringLiteral("ALTER TABLE UMOWY ADD RU INTEGER;")},
        // Every amount fits DECIMAL(15,2); on a current database the same type again changes nothing.
        {T::Reporting, QStringLiteral("ALTER TABLE KAPITAL_FUND ALTER WARTOSC TYPE DECIMAL(15,2);")},
        {T::Reporting, QStringLiteral("CREATE TABLE BLOKADA (ID INTEGER NOT NULL PRIMARY KEY, DATAW TIMESTAMP);")},
        {T::Reporting, QStringLiteral("INSERT INTO BLOKADA (ID) VALUES (1);")},
        {T::Reporting, QStringLiteral("ALTER TABLE SLOWNIKI ADD CONSTRAINT UQ_SLOWNIKI_KOD UNIQUE (KOD);"),
         repeatedDictionaryCodes},
        // The contract register, as a new database has it; the periods imported before it have
        // no rows there until they are imported again.
        {T::Reporting, schemaStatement(QStringLiteral("CREATE TABLE REJESTR_UMOW"))},
        {T::Reporting, schemaStatement(QStringLiteral("CREATE INDEX IX_REJESTR_UMOW_OKRES"))},
        {T::Reporting, schemaStatement(QStringLiteral("CREATE TABLE REJESTR_UMOW_OKRESY"))},
    };
    // clang-format on
    return list;
}

namespace {

// Runs one statement in its own statement object, which is freed before the commit: a prepared
// statement that still references an altered table can make the commit fail.
bool executeQuietly(fb::Transaction& tr, const QString& sql)
{
    try {
        fb::Query q(tr, sql);
        q.execute();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Commit routine of the reporting transaction. Some DDL errors surface only here; a failed
// commit keeps the statement's pending change in the transaction, where it would make every
// later commit fail the same way, so it is rolled back (retaining) before going on.
void commitReportingOrWarn(core::Prompter* prompter, fb::Transaction& tr)
{
    if (!tr.isActive())
        return;
    try {
        tr.commitRetaining();
    } catch (const std::exception&) {
        if (prompter)
            prompter->warning(QStringLiteral("Problem z zapisem transakcji"), QStringLiteral("Błąd"));
        try {
            tr.rollbackRetaining();
        } catch (const std::exception&) {
            // Nothing more to undo; the next statement finds out for itself.
        }
    }
}

} // namespace

void runUpgradeStatements(Session& session, core::Prompter* prompter, const std::vector<UpgradeStatement>& statements)
{
    for (const UpgradeStatement& st : statements) {
        if (st.target == UpgradeStatement::Target::Reporting) {
            if (!session.db.ksuConnected())
                continue; // every statement on a missing database fails and is skipped
            fb::Transaction& tr = session.db.reporting();
            if (st.refusal) {
                const QString reason = st.refusal(tr);
                if (!reason.isEmpty()) {
                    if (prompter)
                        prompter->warning(reason, QStringLiteral("Błąd"));
                    continue;
                }
            }
            if (executeQuietly(tr, st.sql))
                commitReportingOrWarn(prompter, tr);
        } else {
            if (!session.db.tarvoConnected())
                continue;
            fb::Transaction& tr = session.db.loanAccounting();
            if (executeQuietly(tr, st.sql))
                tr.commitRetaining(); // not guarded: a failure here ends the upgrade
        }
    }
}

void runUpgrade(Session& session, core::Prompter* prompter)
{
    runUpgradeStatements(session, prompter, upgradeStatements());
}

} // namespace data
