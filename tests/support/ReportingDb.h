// The one reporting-database fixture of the tests.
//   ReportingDb       a fresh file with the program's schema (a copy of one made per schema text
//                     and kept in the temporary folder, unless made through the server), optionally turned into the
//                     shape of an older release, with one-line builders for the rows an import stores (so a test states
//                     only the rows it is about).
//   ReportingSession  the same file held as the program holds it: a session attached to it, a
//                     recording prompter and the shown period.
// Link tarvors_data.
#pragma once

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/Money.h"
#include "core/ShownPeriod.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "support/RecordingPrompter.h"
#include "support/TempDb.h"

namespace testsupport {

// The 168 columns of the loan-size breakdown an older POZYCZKI had.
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

// An empty reporting database made once per schema text (and what the creation stores beside
// it) and kept in the temporary folder; a test copies it rather than running the script.
inline QString reportingTemplate()
{
    static const QString path = [] {
        const QByteArray hash =
            QCryptographicHash::hash(data::reportingSchemaScript().toUtf8() + "|BLOKADA row", QCryptographicHash::Sha1)
                .toHex()
                .left(16);
        const QString target =
            QDir(QDir::tempPath())
                .filePath(QStringLiteral("tarvors-reporting-template-%1.fdb").arg(QString::fromLatin1(hash)));
        if (QFile::exists(target))
            return target;
        // Made aside and renamed: test programs running at once never see half a file.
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

class ReportingDb : public TempDb {
public:
    explicit ReportingDb(const QString& fileName = QStringLiteral("baza.fdb"))
        : TempDb(fileName, CopyOf{reportingTemplate()})
    {
    }
    // Made through the server by the program's own creation step.
    ReportingDb(const QString& fileName, const fb::ConnectParams& server) : TempDb(fileName, server)
    {
        data::createReportingSchema(db());
    }

    // Turns the current structure into one of an older release: POZYCZKI with the loan-size
    // breakdown and PROD_LS/PROD_WS and without the newer groupings, AKT_STR with WSCO_L/WSCO_W
    // and without the overdue and terminated pairs, ZASADY without the answers and OKRES_SPL, no
    // DANE_KAP, KAPITAL_FUND.WARTOSC as NUMERIC(9,2), no unique dictionary code, no BLOKADA, no
    // contract register.
    void makeOlder(const OlderShape& shape = {})
    {
        exec("ALTER TABLE AKT_STR DROP PO_31_180_L, DROP PO_31_180_W, DROP PO_180_L, DROP PO_180_W, DROP PW_L, "
             "DROP PW_W, ADD WSCO_L DECIMAL(15,2), ADD WSCO_W DECIMAL(15,2)");
        exec("ALTER TABLE ZASADY DROP WYM_TECH, DROP WYM_EKO, DROP WYM_USL, DROP ET_ZAW, DROP OKRES_SPL");
        for (const QString& c : shape.answerColumnsPresent)
            exec(QStringLiteral("ALTER TABLE ZASADY ADD %1 VARCHAR(5)").arg(c));

        QStringList newer;
        for (const char* c : {"GOR", "DZIAL", "TRAN", "S_PRZP", "S_PRZK", "PL_KOB", "PL_MEN", "PL_POZ", "RK_POC",
                              "RK_KOL", "MZ_WIEJ", "MZ_MIEJ"})
            newer << QStringLiteral("DROP %1_LS, DROP %1_WS").arg(QLatin1String(c));
        for (const char* band : {"10", "10_30", "30_50", "50_120", "120_300", "300"})
            newer << QStringLiteral("DROP JVL_%1, DROP JVW_%1").arg(QLatin1String(band));
        exec(QStringLiteral("ALTER TABLE POZYCZKI ") + newer.join(QStringLiteral(", ")));
        exec("ALTER TABLE POZYCZKI ALTER PRZET_LS TO PROD_LS, ALTER PRZET_WS TO PROD_WS");
        QStringList old;
        for (const QString& c : loanSizeColumns())
            if (!shape.loanSizeColumnsMissing.contains(c))
                old << QStringLiteral("ADD %1 %2")
                           .arg(c, c.contains(QStringLiteral("W_")) ? QStringLiteral("DECIMAL(15,2)")
                                                                    : QStringLiteral("INTEGER"));
        exec(QStringLiteral("ALTER TABLE POZYCZKI ") + old.join(QStringLiteral(", ")));

        exec("DROP TRIGGER DANE_KAP_BI0");
        exec("DROP TABLE DANE_KAP");
        exec("DROP SEQUENCE DKAP_GEN");

        // Components held at most 9 digits, codes could repeat, nothing serialised the writers.
        exec("ALTER TABLE KAPITAL_FUND DROP WARTOSC");
        exec("ALTER TABLE KAPITAL_FUND ADD WARTOSC NUMERIC(9,2)");
        exec("ALTER TABLE SLOWNIKI DROP CONSTRAINT UQ_SLOWNIKI_KOD");
        exec("DROP TABLE BLOKADA");
        exec("DROP TABLE REJESTR_UMOW");
    }

    // A statement in a transaction of its own, committed.
    void exec(const QString& sql) { conn_->executeImmediate(sql); }
    void exec(const char* sql) { exec(QString::fromUtf8(sql)); }

    // Runs `sql` with the values bound :d0, :d1, ... in order, committed at once.
    void run(const QString& sql, const std::vector<fb::Value>& values)
    {
        fb::Transaction tr(*conn_);
        tr.start();
        {
            fb::Query q(tr, sql);
            for (size_t i = 0; i < values.size(); ++i)
                q.bind(int(i), values[i]);
            q.execute();
        }
        tr.commit();
    }

    // The first column of the first row (-1, "<no row>" when there is none).
    qint64 scalar(const QString& sql)
    {
        fb::Transaction tr(*conn_);
        tr.start();
        fb::Query q(tr, sql);
        q.execute();
        const qint64 v = q.next() ? q.integer(0) : -1;
        q.close();
        return v;
    }
    QString text(const QString& sql)
    {
        fb::Transaction tr(*conn_);
        tr.start();
        fb::Query q(tr, sql);
        q.execute();
        const QString v = q.next() ? q.text(0) : QStringLiteral("<no row>");
        q.close();
        return v;
    }

    // DATAW of the OKRES row `id` (null when it has none or there is no row).
    QDateTime importTime(int id)
    {
        fb::Transaction tr(*conn_);
        tr.start();
        fb::Query q(tr, QStringLiteral("select DATAW from OKRES where ID_OK=:d0"));
        q.bindInt(0, id);
        q.execute();
        const QDateTime at = q.next() && !q.isNull(0) ? q.timestamp(0) : QDateTime();
        q.close();
        return at;
    }

    void period(int id, const QDate& from, const QDate& to)
    {
        run(QStringLiteral("insert into OKRES (ID_OK,ODK,DOK,DATAW,WPROWADZIL) values (:d0,:d1,:d2,:d3,1)"),
            {qint64(id), from, to, QDateTime::currentDateTime()});
    }

    void operatorRow(int idOk, const QString& nazwa, const QDate& rokZal = QDate(2001, 5, 17))
    {
        run(QStringLiteral("insert into DANE_INST (Nazwa,Id_ok,Nip,Krs,Adres,Kod_poczta,Miasto,Telefon,Fax,Email,"
                           "Rok_zal,Forma) values (:d0,:d1,'1234567890','KRS 1','ul. Polna 1','00-950 Warszawa',"
                           "'Łódź','22 100','22 101','biuro@fundusz.pl',:d2,'Fundacja')"),
            {nazwa, qint64(idOk), rokZal});
    }

    void dictionary(const QString& nazwa, int kod, int grupa, int rodzaj)
    {
        run(QStringLiteral("insert into Slowniki (Nazwa,Kod,Grupa,Rodzaj) values (:d0,:d1,:d2,:d3)"),
            {nazwa, qint64(kod), qint64(grupa), qint64(rodzaj)});
    }

    void component(int idSkl, int idOk, const QString& skladnik, core::Money wartosc, int nazwaR, int grupa, int rodzaj,
                   const QString& szczegoly)
    {
        run(QStringLiteral("insert into KAPITAL_FUND (Id_skl,Id_ok,Skladnik,Wartosc,Nazwa_r,Grupa,Rodzaj,Szczegoly) "
                           "values (:d0,:d1,:d2,:d3,:d4,:d5,:d6,:d7)"),
            {qint64(idSkl), qint64(idOk), skladnik, wartosc, qint64(nazwaR), qint64(grupa), qint64(rodzaj), szczegoly});
    }

    void changeRow(int idOk, const QString& nazwa, core::Money kwota) { capitalRow(idOk, nazwa, kwota, 0); }
    void source(int idOk, const QString& nazwa, core::Money kwota) { capitalRow(idOk, nazwa, kwota, 1); }

protected:
    // The builders go through `c` from now on (the session's connection, once it holds the file).
    void useConnection(fb::Database& c) { conn_ = &c; }

private:
    void capitalRow(int idOk, const QString& nazwa, core::Money kwota, int zrodlo)
    {
        run(QStringLiteral("insert into DANE_KAP (nazwa,kwota,ID_OK,dataw,wprowadzil,zrodlo) "
                           "values (:d0,:d1,:d2,:d3,1,:d4)"),
            {nazwa, kwota, qint64(idOk), QDateTime::currentDateTime(), qint64(zrodlo)});
    }

    fb::Database* conn_ = &db();
};

// The reporting database held as the program holds it: the file's own connection is let go and
// the session's reporting connection attached (after the older shape, when one is asked for, so
// the session meets the structure it is given). Eksport and TR.ini live in the file's folder.
class ReportingSession : public ReportingDb {
public:
    explicit ReportingSession(const QString& fileName = QStringLiteral("baza.fdb")) : ReportingDb(fileName)
    {
        holdAsTheProgramDoes();
    }
    explicit ReportingSession(const OlderShape& older)
    {
        makeOlder(older);
        holdAsTheProgramDoes();
    }
    explicit ReportingSession(const std::optional<OlderShape>& older)
    {
        if (older)
            makeOlder(*older);
        holdAsTheProgramDoes();
    }

    // Makes `id` the shown period (as an opening leaves it, with the import time of its OKRES row
    // when it has one).
    void show(int id, const QString& startText, const QString& endText)
    {
        shown.period.currentId = id;
        shown.period.period =
            core::Period::ofDays(QDate::fromString(startText, Qt::ISODate), QDate::fromString(endText, Qt::ISODate));
        shown.period.loaded = true;
        shown.period.importedAt = importTime(id);
    }

    RecordingPrompter prompter;
    data::Session session;
    core::ShownPeriod shown;

private:
    void holdAsTheProgramDoes()
    {
        db().detach();
        session.db.attachKsu(params());
        session.folders = data::ProgramFolders::portableIn(dirPath());
        useConnection(session.db.ksu);
    }
};

inline core::Money money(const char* text)
{
    return *core::Money::parse(QString::fromLatin1(text));
}

} // namespace testsupport
