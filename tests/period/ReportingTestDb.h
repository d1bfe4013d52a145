// A reporting database for tests of a shown period: a fresh file with the program's schema, a
// session attached to it, a recording prompter, the shown period, and one-line builders that store the rows
// an import would have stored (so a test states only the rows it is about).
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/Money.h"
#include "core/ShownPeriod.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "support/RecordingPrompter.h"
#include "support/TempDb.h"

namespace testsupport {

class ReportingTestDb {
public:
    ReportingTestDb()
    {
        data::createReportingSchema(tmp.db());
        session.db.attachKsu(tmp.params());
        session.folders = data::ProgramFolders::portableIn(tmp.dirPath());
    }

    // A statement in a transaction of its own, committed.
    void exec(const QString& sql) { session.db.ksu.executeImmediate(sql); }

    // Runs `sql` with the values bound :d0, :d1, ... in order, committed at once.
    void run(const QString& sql, const std::vector<fb::Value>& values)
    {
        fb::Transaction tr(session.db.ksu);
        tr.start();
        {
            fb::Query q(tr, sql);
            for (size_t i = 0; i < values.size(); ++i)
                q.bind(int(i), values[i]);
            q.execute();
        }
        tr.commit();
    }

    qint64 scalar(const QString& sql)
    {
        fb::Transaction tr(session.db.ksu);
        tr.start();
        fb::Query q(tr, sql);
        q.execute();
        const qint64 v = q.next() ? q.integer(0) : -1;
        q.close();
        return v;
    }

    QString text(const QString& sql)
    {
        fb::Transaction tr(session.db.ksu);
        tr.start();
        fb::Query q(tr, sql);
        q.execute();
        const QString v = q.next() ? q.text(0) : QStringLiteral("<no row>");
        q.close();
        return v;
    }

    void period(int id, const QDate& from, const QDate& to)
    {
        run(QStringLiteral("insert into OKRES (ID_OK,ODK,DOK,DATAW,WPROWADZIL) values (:d0,:d1,:d2,:d3,1)"),
            {qint64(id), from, to, QDateTime::currentDateTime()});
    }

    // Makes `id` the shown period (as an opening leaves it).
    void show(int id, const QString& startText, const QString& endText)
    {
        shown.period.currentId = id;
        shown.period.period =
            core::Period::ofDays(QDate::fromString(startText, Qt::ISODate), QDate::fromString(endText, Qt::ISODate));
        shown.period.loaded = true;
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

    void changeRow(int idOk, const QString& nazwa, core::Money kwota)
    {
        run(QStringLiteral("insert into DANE_KAP (nazwa,kwota,ID_OK,dataw,wprowadzil,zrodlo) "
                           "values (:d0,:d1,:d2,:d3,1,0)"),
            {nazwa, kwota, qint64(idOk), QDateTime::currentDateTime()});
    }

    void source(int idOk, const QString& nazwa, core::Money kwota)
    {
        run(QStringLiteral("insert into DANE_KAP (nazwa,kwota,ID_OK,dataw,wprowadzil,zrodlo) "
                           "values (:d0,:d1,:d2,:d3,1,1)"),
            {nazwa, kwota, qint64(idOk), QDateTime::currentDateTime()});
    }

    TempDb tmp;
    RecordingPrompter prompter;
    data::Session session;
    core::ShownPeriod shown;
};

inline core::Money money(const char* text)
{
    return *core::Money::parse(QString::fromLatin1(text));
}

} // namespace testsupport
