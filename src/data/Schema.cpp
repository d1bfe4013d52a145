#include "data/Schema.h"

#include <QRegularExpression>

#include "core/ProcessSafety.h"

namespace data {

namespace {

// Text lengths are generous: the table of minimums is what other parts rely on, and longer
// names from the loan-accounting database must fit. Money is DECIMAL(15,2) throughout; the
// period-bound ids are given out by the program (highest + 1), DANE_KAP.ID by its trigger.
// BLOKADA holds the one row that imports and saves lock, so that two of them never mix.
// REJESTR_UMOW is the contract register behind a period's figures (data/ContractRegister.h): a
// category is the count field of its column in the window, an amount keeps 4 decimals as the
// figures do. No key on the contract: a loan-accounting database without one must still import.
// REJESTR_UMOW_OKRESY names the periods whose register was stored, so that the empty register of
// a period without loans is told from none at all (a period imported by an older version).
const char* const kScript = R"SQL(
CREATE TABLE OKRES (
    ID_OK INTEGER NOT NULL PRIMARY KEY,
    ODK DATE,
    DOK DATE,
    DATAW TIMESTAMP,
    WPROWADZIL INTEGER
);

CREATE TABLE DANE_INST (
    ID_OK INTEGER,
    NAZWA VARCHAR(250),
    NIP VARCHAR(30),
    KRS VARCHAR(50),
    ADRES VARCHAR(150),
    KOD_POCZTA VARCHAR(60),
    MIASTO VARCHAR(60),
    TELEFON VARCHAR(60),
    FAX VARCHAR(60),
    EMAIL VARCHAR(100),
    ROK_ZAL DATE,
    FORMA VARCHAR(100),
    DATAW TIMESTAMP
);

CREATE TABLE KAPITAL_FUND (
    ID_SKL INTEGER NOT NULL PRIMARY KEY,
    ID_OK INTEGER,
    SKLADNIK VARCHAR(200),
    WARTOSC DECIMAL(15,2),
    DATAW TIMESTAMP,
    WPROWADZIL INTEGER,
    NAZWA_R INTEGER,
    GRUPA INTEGER,
    RODZAJ INTEGER,
    SZCZEGOLY VARCHAR(100)
);

CREATE TABLE ZASADY (
    ID_ZAS INTEGER NOT NULL PRIMARY KEY,
    ID_OK INTEGER,
    FUN_NIE_ZYS VARCHAR(15),
    MIN_OPR DECIMAL(15,2),
    PO_ANALIZ VARCHAR(15),
    MAX_POZ DECIMAL(15,2),
    TRUD_SYT VARCHAR(15),
    POT_EKO VARCHAR(15),
    KWAL_PRAC VARCHAR(15),
    INNE VARCHAR(250),
    WYM_TECH VARCHAR(15),
    WYM_EKO VARCHAR(15),
    WYM_USL VARCHAR(15),
    ET_ZAW VARCHAR(15),
    OKRES_SPL INTEGER
);

CREATE TABLE POZYCZKI (
    ID_OK INTEGER,
    MIKRO_LS INTEGER, MIKRO_WS DECIMAL(15,2),
    MALE_LS INTEGER, MALE_WS DECIMAL(15,2),
    SREDNIE_LS INTEGER, SREDNIE_WS DECIMAL(15,2),
    INNE_LS INTEGER, INNE_WS DECIMAL(15,2),
    EKO_LS INTEGER, EKO_WS DECIMAL(15,2),
    OBROT_LS INTEGER, OBROT_WS DECIMAL(15,2),
    INWES_LS INTEGER, INWES_WS DECIMAL(15,2),
    IO_LS INTEGER, IO_WS DECIMAL(15,2),
    RO_LS INTEGER, RO_WS DECIMAL(15,2),
    GOR_LS INTEGER, GOR_WS DECIMAL(15,2),
    PRZET_LS INTEGER, PRZET_WS DECIMAL(15,2),
    DZIAL_LS INTEGER, DZIAL_WS DECIMAL(15,2),
    BUD_LS INTEGER, BUD_WS DECIMAL(15,2),
    HAN_LS INTEGER, HAN_WS DECIMAL(15,2),
    TRAN_LS INTEGER, TRAN_WS DECIMAL(15,2),
    US_LS INTEGER, US_WS DECIMAL(15,2),
    IN_LS INTEGER, IN_WS DECIMAL(15,2),
    JVL_10 INTEGER, JVW_10 DECIMAL(15,2),
    JVL_10_30 INTEGER, JVW_10_30 DECIMAL(15,2),
    JVL_30_50 INTEGER, JVW_30_50 DECIMAL(15,2),
    JVL_50_120 INTEGER, JVW_50_120 DECIMAL(15,2),
    JVL_120_300 INTEGER, JVW_120_300 DECIMAL(15,2),
    JVL_300 INTEGER, JVW_300 DECIMAL(15,2),
    S_PRZP_LS INTEGER, S_PRZP_WS DECIMAL(15,2),
    S_PRZK_LS INTEGER, S_PRZK_WS DECIMAL(15,2),
    PL_KOB_LS INTEGER, PL_KOB_WS DECIMAL(15,2),
    PL_MEN_LS INTEGER, PL_MEN_WS DECIMAL(15,2),
    PL_POZ_LS INTEGER, PL_POZ_WS DECIMAL(15,2),
    RK_POC_LS INTEGER, RK_POC_WS DECIMAL(15,2),
    RK_KOL_LS INTEGER, RK_KOL_WS DECIMAL(15,2),
    MZ_WIEJ_LS INTEGER, MZ_WIEJ_WS DECIMAL(15,2),
    MZ_MIEJ_LS INTEGER, MZ_MIEJ_WS DECIMAL(15,2),
    WPROWADZIL INTEGER
);

CREATE TABLE AKT_STR (
    ID_OK INTEGER,
    PA_L INTEGER, PA_W DECIMAL(15,2),
    ST_L INTEGER, ST_W DECIMAL(15,2),
    PO_31_180_L INTEGER, PO_31_180_W DECIMAL(15,2),
    PO_180_L INTEGER, PO_180_W DECIMAL(15,2),
    PW_L INTEGER, PW_W DECIMAL(15,2),
    PS_L INTEGER, PS_W DECIMAL(15,2),
    WSDO_L NUMERIC(15,2), WSDO_W NUMERIC(15,2)
);

CREATE TABLE DANE_KAP (
    ID_OK INTEGER,
    ID INTEGER,
    ZRODLO INTEGER,
    NAZWA VARCHAR(100),
    KWOTA DECIMAL(15,2),
    DATAW TIMESTAMP,
    WPROWADZIL INTEGER
);

CREATE SEQUENCE DKAP_GEN;

SET TERM ^ ;
CREATE TRIGGER DANE_KAP_BI0 FOR DANE_KAP ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    NEW.ID = GEN_ID(DKAP_GEN, 1);
END^
SET TERM ; ^

CREATE TABLE SLOWNIKI (
    NAZWA VARCHAR(200),
    KOD INTEGER,
    GRUPA INTEGER,
    RODZAJ INTEGER,
    CONSTRAINT UQ_SLOWNIKI_KOD UNIQUE (KOD)
);

CREATE TABLE LOGOWANIE (
    WERSJA VARCHAR(50),
    DATAW TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE BLOKADA (
    ID INTEGER NOT NULL PRIMARY KEY,
    DATAW TIMESTAMP
);

CREATE TABLE REJESTR_UMOW (
    ID_OK INTEGER NOT NULL,
    IDUMOWY BIGINT NOT NULL,
    KLIENT VARCHAR(250),
    KWOTA_WYPLATY DECIMAL(18,4),
    NOWA SMALLINT,
    TYP VARCHAR(20),
    PRZEZNACZENIE VARCHAR(20),
    SEKTOR VARCHAR(20),
    WIELKOSC VARCHAR(20),
    STATUS VARCHAR(20),
    PLEC VARCHAR(20),
    RODZAJ_KLIENTA VARCHAR(20),
    OBSZAR VARCHAR(20),
    PKD VARCHAR(20),
    SALDO DECIMAL(18,4),
    AKTYWNA SMALLINT,
    DNI_ZALEGLOSCI INTEGER,
    WYPOWIEDZIANA SMALLINT,
    STRACONA SMALLINT,
    BLEDY VARCHAR(200)
);

CREATE INDEX IX_REJESTR_UMOW_OKRES ON REJESTR_UMOW (ID_OK);

CREATE TABLE REJESTR_UMOW_OKRESY (
    ID_OK INTEGER NOT NULL PRIMARY KEY
);
)SQL";

} // namespace

const QString& reportingSchemaScript()
{
    static const QString script = QString::fromUtf8(kScript);
    return script;
}

QStringList splitSqlScript(const QString& script)
{
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*(\\S+)?\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    auto flush = [&]() {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            out << s;
        current.clear();
    };
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (current.trimmed().isEmpty() && (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--"))))
            continue;
        const auto m = setTerm.match(trimmed);
        if (m.hasMatch()) {
            // "SET TERM ^ ;" under terminator ';', "SET TERM ; ^" under '^'.
            flush();
            QString next = m.captured(1);
            if (m.captured(2).isEmpty() && next.size() > term.size() && next.endsWith(term))
                next.chop(term.size());
            term = next;
            continue;
        }
        current += line + QLatin1Char('\n');
        QString t = current.trimmed();
        if (t.endsWith(term)) {
            t.chop(term.size());
            current = t;
            flush();
        }
    }
    flush();
    return out;
}

void createReportingSchema(fb::Database& db)
{
    // New objects may be referenced by later DDL of the same transaction; only DML needs the commit.
    fb::Transaction tr(db);
    for (const QString& statement : splitSqlScript(reportingSchemaScript())) {
        fb::Query q(tr, statement);
        q.execute();
    }
    tr.commit();
    // The row that imports and saves lock exists from the start, so that locking it never
    // changes the database.
    tr.start();
    fb::Query(tr, QStringLiteral("INSERT INTO BLOKADA (ID) VALUES (1)")).execute();
    tr.commit();
}

void createReportingDatabase(const fb::ConnectParams& params)
{
    fb::Database db;
    db.create(params);
    try {
        createReportingSchema(db);
    } catch (...) {
        // Leave no half-made file behind.
        try {
            db.drop();
        } catch (...) {
        }
        throw;
    }
    db.detach();
    // The engine gives a new file its own mode (0660) whatever the umask; a local file gets the
    // mode the user's umask asks for, like every other file the program creates.
    if (params.host.isEmpty())
        core::applyUmaskMode(params.path);
}

} // namespace data
