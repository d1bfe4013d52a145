// A reporting database of an older release, made in a test from a current one: the shape the
// upgrade starts from.
#pragma once

#include <QStringList>

#include "fb/Fb.h"

namespace testsupport {

inline QStringList loanSizeColumns()
{
    QStringList names;
    for (const char* prefix :
         {"MIKRO", "MALE", "SREDNIE", "INNE", "EKO", "OBROT", "INWES", "IO", "PROD", "HAN", "US", "BUD", "RO", "IN"})
        for (const char* letter : {"L", "W"})
            for (const char* band : {"_10", "_10_30", "_30_50", "_50_120", "_120_300", "_300"})
                names << QString::fromLatin1(prefix) + letter + band;
    return names;
}

// What the older structure lacks or has apart from the current one.
struct OlderShape {
    QStringList answerColumnsPresent; // ZASADY answers that already exist (as VARCHAR(5))
    QStringList loanSizeColumnsMissing; // of the 168 old columns, those already removed
};

// Turns a current reporting database into one of an older release: POZYCZKI with the loan-size
// breakdown and PROD_LS/PROD_WS and without the newer groupings, AKT_STR with WSCO_L/WSCO_W and
// without the overdue and terminated pairs, ZASADY without the answers and OKRES_SPL, no DANE_KAP,
// KAPITAL_FUND.WARTOSC as NUMERIC(9,2), no unique dictionary code, no BLOKADA, no contract register.
inline void makeOlder(fb::Database& db, const OlderShape& shape = {})
{
    db.executeImmediate(QStringLiteral("ALTER TABLE AKT_STR DROP PO_31_180_L, DROP PO_31_180_W, DROP PO_180_L, "
                                       "DROP PO_180_W, DROP PW_L, DROP PW_W, "
                                       "ADD WSCO_L DECIMAL(15,2), ADD WSCO_W DECIMAL(15,2)"));
    db.executeImmediate(QStringLiteral("ALTER TABLE ZASADY DROP WYM_TECH, DROP WYM_EKO, DROP WYM_USL, DROP ET_ZAW, "
                                       "DROP OKRES_SPL"));
    for (const QString& c : shape.answerColumnsPresent)
        db.executeImmediate(QStringLiteral("ALTER TABLE ZASADY ADD %1 VARCHAR(5)").arg(c));

    QStringList newer;
    for (const char* c : {"GOR", "DZIAL", "TRAN", "S_PRZP", "S_PRZK", "PL_KOB", "PL_MEN", "PL_POZ", "RK_POC", "RK_KOL",
                          "MZ_WIEJ", "MZ_MIEJ"})
        newer << QStringLiteral("DROP %1_LS, DROP %1_WS").arg(QLatin1String(c));
    for (const char* band : {"10", "10_30", "30_50", "50_120", "120_300", "300"})
        newer << QStringLiteral("DROP JVL_%1, DROP JVW_%1").arg(QLatin1String(band));
    db.executeImmediate(QStringLiteral("ALTER TABLE POZYCZKI ") + newer.join(QStringLiteral(", ")));
    db.executeImmediate(QStringLiteral("ALTER TABLE POZYCZKI ALTER PRZET_LS TO PROD_LS, ALTER PRZET_WS TO PROD_WS"));
    QStringList old;
    for (const QString& c : loanSizeColumns())
        if (!shape.loanSizeColumnsMissing.contains(c))
            old << QStringLiteral("ADD %1 %2")
                       .arg(c, c.contains(QStringLiteral("W_")) ? QStringLiteral("DECIMAL(15,2)")
                                                                : QStringLiteral("INTEGER"));
    db.executeImmediate(QStringLiteral("ALTER TABLE POZYCZKI ") + old.join(QStringLiteral(", ")));

    db.executeImmediate(QStringLiteral("DROP TRIGGER DANE_KAP_BI0"));
    db.executeImmediate(QStringLiteral("DROP TABLE DANE_KAP"));
    db.executeImmediate(QStringLiteral("DROP SEQUENCE DKAP_GEN"));

    // Components held at most 9 digits, codes could repeat, nothing serialised the writers.
    db.executeImmediate(QStringLiteral("ALTER TABLE KAPITAL_FUND DROP WARTOSC"));
    db.executeImmediate(QStringLiteral("ALTER TABLE KAPITAL_FUND ADD WARTOSC NUMERIC(9,2)"));
    db.executeImmediate(QStringLiteral("ALTER TABLE SLOWNIKI DROP CONSTRAINT UQ_SLOWNIKI_KOD"));
    db.executeImmediate(QStringLiteral("DROP TABLE BLOKADA"));
    db.executeImmediate(QStringLiteral("DROP TABLE REJESTR_UMOW"));
}

} // namespace testsupport
