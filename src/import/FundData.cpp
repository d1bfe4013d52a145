#include "import/FundData.h"

#include <QDateTime>
#include <QLocale>

#include <stdexcept>

#include "core/PeriodSheet.h"
#include "data/CapitalRows.h"
#include "data/PeriodRows.h"
#include "core/Progress.h"
#include "core/Prompter.h"
#include "core/ShownPeriod.h"
#include "fb/Fb.h"

namespace import {

namespace {

fb::Query& execute(fb::Query& q)
{
    q.execute();
    return q;
}

} // namespace

QDate foundingDate(const QString& text)
{
    const QString t = text.trimmed();
    // The firm record's date column reads as year-month-day; a text column holds the locale's
    // short date.
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QLocale::system().toDate(t, QLocale::ShortFormat);
    if (!d.isValid())
        throw std::runtime_error(
            QStringLiteral("Data założenia \u201E%1\u201D z programu Tarvo nie jest poprawną datą.")
                .arg(text)
                .toStdString());
    return d;
}

Dfunduszu readOperatorData(fb::Transaction& loanAccounting)
{
    Dfunduszu d;
    fb::Query q(loanAccounting,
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
    fb::Query f(loanAccounting, QStringLiteral("select nazwa from slownik where nr=:d0"));
    f.bindText(0, form);
    execute(f);
    if (f.next())
        d.Forma = f.text(0);
    f.close();
    return d;
}

void importFundData(fb::Transaction& tr, fb::Transaction& loanAccounting, core::ShownPeriod& shown,
                    core::Prompter* prompter)
{
    core::PeriodSheet& sh = shown.sheet;
    if (data::operatorRowCount(tr) == 0) {
        const Dfunduszu d = readOperatorData(loanAccounting);
        sh.setText("e_nazwa_inst", d.Nazwa);
        sh.setText("e_nip_inst", d.NIP);
        sh.setText("e_adres_inst", d.Adres);
        sh.setText("e_kod_inst", d.Kod_poczta);
        sh.setText("e_miasto_inst", d.Miasto);
        sh.setText("e_tel_inst", d.Telefon);
        sh.setText("e_fax_inst", d.Fax);
        sh.setText("e_mail_inst", d.E_mail);
        sh.setText("cb_forma_inst", d.Forma);
        sh.setDate("dt_rok_inst", foundingDate(d.Rok_zal)); // not caught: ends the import
        try {
            data::insertOperatorData(tr, shown.period.currentId, sh);
        } catch (const std::exception&) {
            if (prompter)
                prompter->warning(kFundDataErrorText, kFundDataErrorCaption);
        }
        return;
    }
    data::loadNamedOperatorData(tr, sh);
}

void carryOverRules(fb::Transaction& tr, core::ShownPeriod& shown, core::Progress& progress)
{
    data::carryRules(tr, shown.period.previousId, shown.sheet);
    progress.setValue(10);
    data::insertRules(tr, shown.period.currentId, shown.sheet);
}

void carryOverCapitalChangeAndSources(fb::Transaction& tr, core::ShownPeriod& shown)
{
    const int current = shown.period.currentId;
    const int previous = shown.period.previousId;
    data::createCapitalChange(tr, current);
    data::loadCapitalChange(tr, current, shown.sheet);
    data::copyCapitalSources(tr, previous, current);
    data::loadCapitalChange(tr, previous, shown.sheet);
    data::storeCapitalChange(tr, current, shown.sheet);
    shown.sourcesListOpen = true;
}

} // namespace import
