// A reporting database with six stored periods, as imports and edits leave them: one in full,
// one overlapping two others, one stored with a higher id before the rest in time, one with no
// rows at all, one with an empty active portfolio and one with the largest amounts the columns
// hold. Shared by the tests of the history's reading, its window and tarvors-cli history.
#pragma once

#include <QString>

#include "fb/Fb.h"

namespace historytest {

// clang-format off
inline const char* const kRows[] = {
    // 1: the first half of 2013, every row.
    "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (1,'2013-01-01','2013-06-30',1)",
    "insert into POZYCZKI (ID_OK,MIKRO_LS,MIKRO_WS,MALE_LS,MALE_WS,SREDNIE_LS,SREDNIE_WS,INNE_LS,INNE_WS,EKO_LS,EKO_WS,"
        "OBROT_LS,OBROT_WS) values (1,2,0.10,3,0.20,NULL,NULL,1,500,1,99.99,50,777777)",
    "insert into AKT_STR (ID_OK,PA_L,PA_W,ST_L,ST_W,PO_31_180_L,PO_31_180_W,PO_180_L,PO_180_W,PW_L,PW_W,PS_L,PS_W,"
        "WSDO_L,WSDO_W) values (1,10,100000.00,6,60000.00,2,15000.50,2,24999.50,1,5000.00,1,3000.00,10.00,3.00)",
    "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) values (1,1,'Dotacja',300.50,11,10,1)",
    "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) values (2,1,'Kredyt',1000000.00,12,10,1)",
    // 2: the whole of 2013, overlapping 1 and 4: loans granted only.
    "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (2,'2013-01-01','2013-12-31',1)",
    "insert into POZYCZKI (ID_OK,MIKRO_LS,MIKRO_WS) values (2,4,47000)",
    // 3: stored last but the earliest; an arrears share that falls on a half (0.125 %).
    "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (3,'2012-07-01','2012-12-31',1)",
    "insert into AKT_STR (ID_OK,PA_L,PA_W,ST_L,ST_W,PO_31_180_L,PO_31_180_W,PO_180_L,PO_180_W,PW_L,PW_W,PS_L,PS_W,"
        "WSDO_L,WSDO_W) values (3,2,8.00,1,7.99,1,0.01,0,0,NULL,NULL,0,0,0,0)",
    "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) values (3,3,'Dotacja',250000,11,10,1)",
    // 4: the second half of 2013, nothing stored.
    "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (4,'2013-07-01','2013-12-31',1)",
    // 5: no active loans; a POZYCZKI row of empty cells; a component without an amount.
    "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (5,'2014-01-01','2014-12-31',1)",
    "insert into POZYCZKI (ID_OK,WPROWADZIL) values (5,1)",
    "insert into AKT_STR (ID_OK,PA_L,PA_W,ST_L,ST_W,PO_31_180_L,PO_31_180_W,PO_180_L,PO_180_W,PW_L,PW_W,PS_L,PS_W,"
        "WSDO_L,WSDO_W) values (5,0,0,0,0,0,0,0,0,0,0,0,0,NULL,NULL)",
    "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) values (4,5,'Dotacja',NULL,11,10,1)",
    "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) values (5,5,'Kredyt',100,12,10,1)",
    // 6: amounts at the columns' limit (an exact product of them outgrows 64 bits).
    "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (6,'2015-01-01','2015-12-31',1)",
    "insert into AKT_STR (ID_OK,PA_L,PA_W,ST_L,ST_W,PO_31_180_L,PO_31_180_W,PO_180_L,PO_180_W,PW_L,PW_W,PS_L,PS_W,"
        "WSDO_L,WSDO_W) values (6,3,9999999999999.99,2,6666666666666.66,0,0,1,3333333333333.33,NULL,NULL,0,0,0,0)",
    // Rows of no stored period are nobody's.
    "insert into AKT_STR (ID_OK,PA_L,PA_W) values (99,1,1)",
    "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) values (6,99,'Obcy',5,11,10,1)",
};
// clang-format on

// Stores the periods in one transaction.
inline void storePeriods(fb::Database& db)
{
    fb::Transaction tr(db);
    tr.start();
    for (const char* sql : kRows) {
        fb::Query q(tr, QString::fromUtf8(sql));
        q.execute();
    }
    tr.commit();
}

} // namespace historytest
