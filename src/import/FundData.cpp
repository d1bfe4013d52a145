#include "import/FundData.h"

#include <QDateTime>
#include <QLocale>

#include <stdexcept>

#include "data/Session.h"
#include "fb/Fb.h"

namespace import {

namespace {

// DANE_KAP rows written by the import carry the day they were written.
QDate today() { return QDate::currentDate(); }

fb::Query& execute(fb::Query& q) {
    q.execute();
    return q;
}

} // namespace

QDate foundingDate(const QString& text) {
    const QString t = text.trimmed();
    // The firm record's date column reads as year-month-day; a text column holds the locale's
    // short date.
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QLocale::system().toDate(t, QLocale::ShortFormat);
    if (!d.isValid())
        throw std::runtime_error(("'" + text + "' is not a valid date").toStdString());
    return d;
}

Dfunduszu readOperatorData(data::Session& s) {
    Dfunduszu d;
    fb::Query q(s.db.loanAccounting(),
                QStringLiteral("Select nazwa,miasto,ulica,nip,telefon,email,kod,form_prawna,telefon2,datarozdz "
                               "from FIRMA where nr_rekordu=1"));
    execute(q);
    QString form;
    if (q.next()) {
        d.Nazwa = q.text(0);
        d.Miasto = q.text(1);
        d.Adres = q.text(2);
        d.NIP = q.text(3);
        d.Telefon = q.text(4);
        d.E_mail = q.text(5);
        d.Kod_poczta = q.text(6);
        form = q.text(7);
        d.Fax = q.text(8);
        d.Rok_zal = q.text(9);
    }
    q.close();

    if (form.isEmpty())
        form = QStringLiteral("0");
    fb::Query f(s.db.loanAccounting(), QStringLiteral("select nazwa from slownik where nr=:d0"));
    f.bindText(0, form);
    execute(f);
    if (f.next())
        d.Forma = f.text(0);
    f.close();
    return d;
}

void storeOperatorData(data::Session& s) {
    const core::PeriodSheet& sh = s.sheet;
    fb::Query q(s.db.reporting(),
                QStringLiteral("insert into DANE_INST (Nazwa,Id_ok,Nip,Krs,Adres,Kod_poczta,Miasto,Telefon,Fax,Email,"
                               "Rok_zal,Forma) values(:d0,:d1,:d2,:d3,:d4,:d5,:d6,:d7,:d8,:d9,:d10,:d11);"));
    q.bindText(0, sh.text("e_nazwa_inst"));
    q.bindInt(1, s.period.currentIdInt());
    q.bindText(2, sh.text("e_nip_inst"));
    q.bindText(3, sh.text("e_krs_inst"));
    q.bindText(4, sh.text("e_adres_inst"));
    q.bindText(5, sh.text("e_kod_inst"));
    q.bindText(6, sh.text("e_miasto_inst"));
    q.bindText(7, sh.text("e_tel_inst"));
    q.bindText(8, sh.text("e_fax_inst"));
    q.bindText(9, sh.text("e_mail_inst"));
    const QDate rok = sh.date("dt_rok_inst");
    q.bind(10, rok.isValid() ? fb::Value(rok) : fb::Value());
    q.bindText(11, sh.text("cb_forma_inst"));
    q.execute();
    s.db.commitReporting();
}

void importFundData(data::Session& s) {
    fb::Query c(s.db.reporting(), QStringLiteral("Select Count(id_ok) as \"counter\" from dane_inst"));
    execute(c);
    const qint64 count = c.next() ? c.integer(QStringLiteral("counter")) : 0;
    c.close();

    core::PeriodSheet& sh = s.sheet;
    if (count == 0) {
        const Dfunduszu d = readOperatorData(s);
        sh.setText("e_nazwa_inst", d.Nazwa);
        sh.setText("e_nip_inst", d.NIP);
        sh.setText("e_adres_inst", d.Adres);
        sh.setText("e_kod_inst", d.Kod_poczta);
        sh.setText("e_miasto_inst", d.Miasto);
        sh.setText("e_tel_inst", d.Telefon);
        sh.setText("e_fax_inst", d.Fax);
        sh.setText("e_mail_inst", d.E_mail);
        sh.setText("cb_forma_inst", d.Forma);
        sh.setDate("dt_rok_inst", foundingDate(d.Rok_zal));   // not caught: ends the import
        try {
            storeOperatorData(s);
        } catch (const std::exception&) {
            if (s.prompter)
                s.prompter->warning(kFundDataErrorText, kFundDataErrorCaption);
        }
        return;
    }

    fb::Query q(s.db.reporting(), QStringLiteral("select * from Dane_Inst where nazwa<>'' order by id_ok desc"));
    execute(q);
    const bool found = q.next();
    auto field = [&](const char* column) { return found ? q.text(QString::fromLatin1(column)) : QString(); };
    sh.setText("e_nazwa_inst", field("NAZWA"));
    sh.setText("e_nip_inst", field("NIP"));
    sh.setText("e_adres_inst", field("ADRES"));
    sh.setText("e_kod_inst", field("KOD_POCZTA"));
    sh.setText("e_fax_inst", field("FAX"));
    sh.setDate("dt_rok_inst", found ? q.date(QStringLiteral("ROK_ZAL")) : QDate());
    sh.setText("e_krs_inst", field("KRS"));
    sh.setText("e_miasto_inst", field("MIASTO"));
    sh.setText("e_tel_inst", field("TELEFON"));
    sh.setText("e_mail_inst", field("EMAIL"));
    sh.setText("cb_forma_inst", field("FORMA"));
    q.close();
}

Dzasad readPreviousRules(data::Session& s) {
    Dzasad z;
    fb::Query q(s.db.reporting(),
                QStringLiteral("Select fun_nie_zys,min_opr,po_analiz,max_poz,trud_syt,pot_eko,kwal_prac,inne,wym_tech,"
                               "wym_eko,wym_usl,et_zaw,okres_spl from ZASADY where ID_OK=:d0;"));
    q.bindInt(0, s.period.previousIdInt());
    execute(q);
    if (q.next()) {
        z.Fun_nie_zys = q.text(0);
        z.min_opr = q.real(1);
        z.Po_analiz = q.text(2);
        z.max_poz = q.real(3);
        z.Trud_syt = q.text(4);
        z.Pot_eko = q.text(5);
        z.Kwal_prac = q.text(6);
        z.Inne = q.text(7);
        z.Wym_tech = q.text(8);
        z.Wym_eko = q.text(9);
        z.Wym_usl = q.text(10);
        z.Et_zaw = q.text(11);
        z.max_spl = qint32(q.integer(12));
    }
    q.close();
    return z;
}

void storeRules(data::Session& s) {
    fb::Query last(s.db.reporting(), QStringLiteral("select * from zasady order by id_zas;"));
    execute(last);
    qint64 lastId = 0;
    while (last.next())
        lastId = last.integer(QStringLiteral("ID_ZAS"));
    last.close();

    const core::PeriodSheet& sh = s.sheet;
    fb::Query q(s.db.reporting(),
                QStringLiteral("insert into ZASADY (Id_zas,Id_ok,Fun_nie_zys,min_opr,po_analiz,max_poz,trud_syt,pot_eko,"
                               "kwal_prac,inne,wym_tech,wym_eko,wym_usl,et_zaw,okres_spl) values (:d0,:d1,:d2,:d3,:d4,"
                               ":d5,:d6,:d7,:d8,:d9,:d10,:d11,:d12,:d13,:d14);"));
    q.bindInt(0, lastId + 1);
    q.bindInt(1, s.period.currentIdInt());
    q.bindText(2, sh.text("cb_fundusz"));
    q.bindMoney(3, sh.valueOrZero("jv_min_opr"));
    q.bindText(4, sh.text("cb_analiza"));
    q.bindMoney(5, sh.valueOrZero("jv_max"));
    q.bindText(6, sh.text("cb_syt"));
    q.bindText(7, sh.text("cb_pot"));
    q.bindText(8, sh.text("cb_kwal"));
    q.bindText(9, sh.text("e_zinne"));
    q.bindText(10, sh.text("cb_wym_tech"));
    q.bindText(11, sh.text("cb_wym_eko"));
    q.bindText(12, sh.text("cb_wym_usl"));
    q.bindText(13, sh.text("cb_et_zaw"));
    q.bindInt(14, sh.countOrZero("Okres_spl"));
    q.execute();
    s.db.commitReporting();
}

void carryOverRules(data::Session& s) {
    const Dzasad z = readPreviousRules(s);
    s.progressOrNull().setValue(10);

    core::PeriodSheet& sh = s.sheet;
    sh.setText("cb_fundusz", z.Fun_nie_zys);
    sh.setText("cb_analiza", z.Po_analiz);
    sh.setText("cb_syt", z.Trud_syt);
    sh.setText("cb_pot", z.Pot_eko);
    sh.setText("cb_kwal", z.Kwal_prac);
    sh.setText("e_zinne", z.Inne);
    sh.setText("cb_wym_tech", z.Wym_tech);
    sh.setText("cb_wym_eko", z.Wym_eko);
    sh.setText("cb_wym_usl", z.Wym_usl);
    sh.setText("cb_et_zaw", z.Et_zaw);
    // The numbers reach the fields as their general decimal text; at 2 decimals that is the value.
    sh.setValue("jv_min_opr", core::Money::fromDouble(double(z.min_opr)));
    sh.setValue("jv_max", core::Money::fromDouble(double(z.max_poz)));
    sh.setCount("Okres_spl", z.max_spl);
    storeRules(s);
}

void createChangeRow(data::Session& s) {
    fb::Query q(s.db.reporting(),
                QStringLiteral("insert into DANE_KAP (nazwa,kwota,ID_OK,dataw,wprowadzil,zrodlo) values "
                               "(:d0,:d1,:d2,:d3,:d4,:d5);"));
    q.bindText(0, QString()).bindMoney(1, core::Money()).bindInt(2, s.period.currentIdInt());
    q.bindDate(3, today()).bindInt(4, 1).bindInt(5, 0);
    q.execute();
    s.db.commitReporting();
}

void showChangeRow(data::Session& s) {
    fb::Query q(s.db.reporting(), QStringLiteral("select nazwa,kwota from DANE_KAP where zrodlo=0 and Id_ok=:d0;"));
    q.bindText(0, s.period.currentId);
    execute(q);
    const bool found = q.next();
    s.sheet.setText("Przyr_spad", found ? q.text(0) : QString());
    s.sheet.setValue("Prz_kw", found ? q.money(1) : core::Money());
    q.close();
}

void storeChangeRow(data::Session& s) {
    // Periods imported before the capital change existed have no change row: the save makes it,
    // instead of updating nothing and saying the data were saved.
    fb::Query has(s.db.reporting(), QStringLiteral("select count(*) from DANE_KAP where zrodlo=0 and Id_ok=:d0"));
    has.bindInt(0, s.period.currentIdInt());
    execute(has);
    const bool exists = has.next() && has.integer(0) > 0;
    has.close();
    if (!exists)
        createChangeRow(s);
    fb::Query q(s.db.reporting(), QStringLiteral("update DANE_KAP set nazwa=:d0,kwota=:d1 where zrodlo=0 and Id_ok=:d2"));
    q.bindText(0, s.sheet.text("Przyr_spad"));
    q.bindMoney(1, s.sheet.valueOrZero("Prz_kw"));
    q.bindText(2, s.period.currentId);
    q.execute();
    s.db.commitReporting();
}

void refreshSourcesList(data::Session& s) { s.sourcesListOpen = true; }

std::vector<CapitalSource> readSources(data::Session& s) { return data::readCapitalSources(s); }

void carryOverCapitalChangeAndSources(data::Session& s) {
    createChangeRow(s);
    showChangeRow(s);

    // The previous period's sources are read whole before the copies go into the same table.
    struct Source {
        QString nazwa;
        core::Money kwota;
    };
    std::vector<Source> sources;
    {
        fb::Query q(s.db.reporting(),
                    QStringLiteral("select d.nazwa,d.kwota from DANE_KAP d where d.zrodlo=1 and d.id_ok=:d0;"));
        q.bindInt(0, s.period.previousIdInt());
        execute(q);
        while (q.next())
            sources.push_back({q.text(0), q.money(1)});
    }
    if (!sources.empty()) {
        fb::Query ins(s.db.reporting(),
                      QStringLiteral("insert into DANE_KAP (nazwa,kwota,ID_OK,dataw,wprowadzil,zrodlo) values "
                                     "(:d0,:d1,:d2,:d3,:d4,:d5);"));
        for (const Source& src : sources) {
            ins.bindText(0, src.nazwa).bindMoney(1, src.kwota).bindInt(2, s.period.currentIdInt());
            ins.bindDate(3, today()).bindInt(4, 1).bindInt(5, 1);
            ins.execute();
            s.db.commitReporting();
        }
    }

    {
        fb::Query q(s.db.reporting(),
                    QStringLiteral("select d.nazwa,d.kwota from DANE_KAP d where d.zrodlo=0 and d.id_ok=:d0;"));
        q.bindInt(0, s.period.previousIdInt());
        execute(q);
        const bool found = q.next();
        s.sheet.setText("Przyr_spad", found ? q.text(0) : QString());
        s.sheet.setValue("Prz_kw", found ? q.money(1) : core::Money());
    }
    storeChangeRow(s);
    refreshSourcesList(s);
}

} // namespace import
