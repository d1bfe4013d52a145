#include "import/FundData.h"

#include <QDateTime>
#include <QLocale>

#include <stdexcept>

#include "core/PeriodSheet.h"
#include "data/CapitalRows.h"
#include "data/PeriodRows.h"
#include "data/Session.h"
#include "fb/Fb.h"

namespace import {

namespace {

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
        throw std::runtime_error(
            QStringLiteral("Data założenia \u201E%1\u201D z programu Tarvo nie jest poprawną datą.").arg(text).toStdString());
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

void importFundData(data::Session& s) {
    fb::Transaction& tr = s.db.reporting();
    core::PeriodSheet& sh = s.sheet;
    if (data::operatorRowCount(tr) == 0) {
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
            data::insertOperatorData(tr, s.period.currentId, sh);
        } catch (const std::exception&) {
            if (s.prompter)
                s.prompter->warning(kFundDataErrorText, kFundDataErrorCaption);
        }
        return;
    }
    data::loadNamedOperatorData(tr, sh);
}

void carryOverRules(data::Session& s) {
    data::carryRules(s.db.reporting(), s.period.previousId, s.sheet);
    s.progressOrNull().setValue(10);
    data::insertRules(s.db.reporting(), s.period.currentId, s.sheet);
}

void carryOverCapitalChangeAndSources(data::Session& s) {
    fb::Transaction& tr = s.db.reporting();
    data::createCapitalChange(tr, s.period.currentId);
    data::loadCapitalChange(tr, s.period.currentId, s.sheet);
    data::copyCapitalSources(tr, s.period.previousId, s.period.currentId);
    data::loadCapitalChange(tr, s.period.previousId, s.sheet);
    data::storeCapitalChange(tr, s.period.currentId, s.sheet);
    s.sourcesListOpen = true;
}

} // namespace import
