#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Formats.h"
#include "online/UpdateCheck.h"
#include "period/EntryRules.h"
#include "period/Periods.h"
#include "ui/AboutWindow.h"
#include "ui/AnswerList.h"
#include "ui/ConnectionWorker.h"
#include "ui/ErrorDisplay.h"
#include "ui/NumericEdit.h"
#include "ui/QtPrompter.h"
#include "ui/ReportPreview.h"
#include "ui/TypingLimit.h"
#include "ui/XmlSafeInput.h"
#include "ui/WindowSize.h"

namespace ui {

namespace {

const QString kExitQuestion = QStringLiteral("Czy na pewno chcesz wyjść z programu ?");
const QString kClosingCaption = QStringLiteral("Zamykanie");

// Column width of "Dane zbiorcze": the same in every block, so the blocks line up in columns.
constexpr int kSummaryColumn = 100;
constexpr int kSummaryLabelColumn = 116;

QFont windowFont()
{
    QFont f;
    // Tahoma where installed, else a metric-compatible sans serif.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSize(8);
    return f;
}

QFont boldFont()
{
    QFont f = windowFont();
    f.setPointSize(9);
    f.setBold(true);
    return f;
}

QLabel* boldLabel(const QString& text, QWidget* parent = nullptr, bool wrap = false)
{
    auto* l = new QLabel(text, parent);
    l->setFont(boldFont());
    l->setWordWrap(wrap);
    return l;
}

// A tab's heading followed by its two period captions, hidden until a period is shown.
QWidget* headingWithCaptions(const QString& heading, const QString& od, const QString& doo)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(boldLabel(heading));
    for (const QString& name : {od, doo}) {
        auto* l = boldLabel(QString());
        l->setObjectName(name);
        l->setVisible(false);
        h->addWidget(l);
    }
    h->addStretch(1);
    return w;
}

struct LabelledField {
    const char* name;
    const char* label;
};

// clang-format off
const LabelledField kOperatorFields[] = {
    {"e_nazwa_inst", "Nazwa instytucji prowadzącej fundusz pożyczkowy"},
    {"e_nip_inst", "NIP"},
    {"e_krs_inst", "KRS"},
    {"e_adres_inst", "Ulica nr domu/ lokal"},
    {"e_miasto_inst", "Miejscowość"},
    {"e_kod_inst", "Kod pocztowy / poczta"},
    {"e_tel_inst", "Telefon"},
    {"e_fax_inst", "Fax"},
    {"e_mail_inst", "E-mail"},
    {"dt_rok_inst", "Rok założenia"},
    {"cb_forma_inst", "Forma prawna"},
};

const char* const kNotes[] = {
    "1. Pożyczkami aktywnymi nazywamy te, które mają saldo na kapitale (obowiązujące umowy, które nie są stracone) oprócz:  windykowanych, wypowiedzianych, straconych.  1= 1a +1b +1c  ",
    "1a. Pożyczki spłacane terminowo to te, które na koniec okresu sprawozdawczego nie mają zaległości kapitałowych. (opóźnienia w spłacie nie przekraczają 30 dni)",
    "1b. Pożyczki które na koniec okresu sprawozdawczego mają zaległość od 31 do 90 dni",
    "3. Pożyczki stracone to te, które zostały oznaczone jako stracone i nie wchodzą w skład pożyczek aktywnych.",
    "4. To stosunek pożyczek straconych do pożyczek aktywnych.",
};
// clang-format on

// Progress of long work on the bar Postep: paints without taking user input, at most every 50 ms.
// Those events include a termination signal: the pulse after it stops the work.
class BarProgress : public core::Progress {
public:
    BarProgress(QProgressBar* bar, std::stop_token stop) : bar_(bar), stop_(std::move(stop)) { timer_.start(); }
    void setValue(int percent) override
    {
        bar_->setValue(percent);
        flush();
    }
    void pulse() override
    {
        if (timer_.elapsed() >= 50)
            flush();
        if (stop_.stop_requested())
            throw core::Cancelled();
    }

private:
    void flush()
    {
        timer_.restart();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    QProgressBar* bar_;
    std::stop_token stop_;
    QElapsedTimer timer_;
};

} // namespace

MainWindow::MainWindow(data::Session& session, core::Prompter* prompter, QWidget* parent)
    : QMainWindow(parent), session_(session), prompter_(prompter)
{
    setObjectName(QStringLiteral("TGlowne"));
    setWindowTitle(QStringLiteral("Opis Struktur danych"));
    setFont(windowFont());
    setFocusPolicy(Qt::StrongFocus);
    if (!prompter_) {
        ownPrompter_ = std::make_unique<QtPrompter>(this, session_.stop.get_token());
        prompter_ = ownPrompter_.get();
    }
    reportViewer_ = [this](const core::Document& doc, bool errorReport) {
        showReportPreview(doc, errorReport, this, session_.folders.exportDir);
    };
    buildUi();
    refuseXmlForbiddenCharactersIn(this);
    progress_ = std::make_unique<BarProgress>(postep_, session_.stop.get_token());
    about_ = new AboutWindow(this);
    about_->setFont(windowFont());
    connectActions();
    connectionStep_ = [](data::Session& s, ConnectionWindow& view, core::Prompter& boxes) {
        data::ConnectionOptions options;
        options.updateCheck = online::updateCheckHook(boxes);
        options.stop = s.stop.get_token();
        data::runConnectionStep(s, view, boxes, options);
    };
    resize(fittedWindowSize(QSize(1264, 744 + menuBar()->sizeHint().height()), minimumSizeHint(), screen()));
}

MainWindow::~MainWindow()
{
    finishConnectionStep(-1);
}

void MainWindow::setReportViewer(ReportViewer viewer)
{
    reportViewer_ = std::move(viewer);
}

core::Progress& MainWindow::progress()
{
    return *progress_;
}

void MainWindow::setConnectionStep(ConnectionStepFn fn)
{
    connectionStep_ = std::move(fn);
}

QPushButton* MainWindow::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

NumericEdit* MainWindow::numeric(const QString& name) const
{
    return findChild<NumericEdit*>(name);
}

QComboBox* MainWindow::combo(const QString& name) const
{
    return findChild<QComboBox*>(name);
}

// ---------------------------------------------------------------------------------------------
// Layout

void MainWindow::buildUi()
{
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("Pc_struktura"));

    struct TabDef {
        const char* name;
        const char* caption;
        QWidget* (MainWindow::*build)();
    };
    const TabDef defs[] = {
        {"Ts_dane_inst", "Dane Funduszu", &MainWindow::buildDaneFunduszu},
        {"Ts_kap_poz", "Kapitał pożyczkowy", &MainWindow::buildKapital},
        {"Ts_zasady", "Zasady gospodarowania", &MainWindow::buildZasady},
        {"Ts_dane", "Dane zbiorcze", &MainWindow::buildDaneZbiorcze},
        {"Ts_akt_strat", "Aktywne i stracone pożyczki", &MainWindow::buildAktywneStracone},
    };
    for (const TabDef& d : defs) {
        QWidget* page = (this->*d.build)();
        page->setObjectName(QString::fromLatin1(d.name));
        tabs_->addTab(page, QString::fromUtf8(d.caption));
    }
    const QString hint = QStringLiteral("Aby usunąc nalezy wybrac pozycje z listy i nacisnac przycisk");
    tabs_->widget(1)->setToolTip(hint);
    tabs_->setTabToolTip(1, hint);
    setCentralWidget(tabs_);
    buildMenu();

    // Window created: only "Wyjście" can be used until the connection step has decided.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setEnabled(b->objectName() == QLatin1String("bb_wyjscie"));
}

QWidget* MainWindow::makeField(const QString& name)
{
    const core::FieldInfo* info = core::findField(name);
    Q_ASSERT(info);
    QWidget* w = nullptr;
    switch (info->kind) {
    case core::FieldKind::Text:
        if (!info->items.isEmpty()) {
            // No length limit: nothing can be typed into an answer list, and a limit would cut
            // "Nie dotyczy" and stored texts that are not among the items.
            auto* list = new AnswerList;
            list->addItems(info->items);
            list->setCurrentIndex(-1);
            connect(list, &QComboBox::editTextChanged, this, [this, name](const QString& t) {
                if (!loadingWidgets_ && !workRunning_)
                    shown_.sheet.setText(name, t);
            });
            w = list;
        } else {
            auto* edit = new QLineEdit;
            if (info->maxLength > 0)
                limitTyping(edit, info->maxLength, info->label,
                            [this](const QString& text, const QString& caption) { prompter().warning(text, caption); });
            connect(edit, &QLineEdit::textChanged, this, [this, name](const QString& t) {
                if (!loadingWidgets_ && !workRunning_)
                    shown_.sheet.setText(name, t);
            });
            w = edit;
        }
        break;
    case core::FieldKind::Count:
    case core::FieldKind::Value:
    case core::FieldKind::Ratio: {
        const auto kind = info->kind == core::FieldKind::Count   ? NumericEdit::Kind::Whole
                          : info->kind == core::FieldKind::Ratio ? NumericEdit::Kind::Ratio
                          : info->currency                       ? NumericEdit::Kind::Currency
                                                                 : NumericEdit::Kind::Decimal;
        auto* edit = new NumericEdit(kind);
        edit->setSuffix(info->suffix);
        edit->setLabel(info->label);
        edit->setReadOnly(info->readOnly);
        edit->setWarn([this](const QString& text, const QString& caption) { prompter().warning(text, caption); });
        const bool isCount = info->kind == core::FieldKind::Count;
        connect(edit, &NumericEdit::valueChanged, this, [this, name, edit, isCount] {
            if (loadingWidgets_ || workRunning_)
                return;
            if (isCount)
                shown_.sheet.setCount(name, edit->count());
            else
                shown_.sheet.setValue(name, edit->money());
        });
        w = edit;
        break;
    }
    case core::FieldKind::Date: {
        auto* edit = new QDateEdit(QDate::currentDate());
        edit->setCalendarPopup(true);
        edit->setMinimumDate(QDate(1899, 12, 30));
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        connect(edit, &QDateEdit::dateChanged, this, [this, name](const QDate& d) {
            if (!loadingWidgets_ && !workRunning_)
                shown_.sheet.setDate(name, d);
        });
        w = edit;
        break;
    }
    }
    w->setObjectName(name);
    return w;
}

QWidget* MainWindow::buildDaneFunduszu()
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);

    // Left: the fund operator's data.
    auto* left = new QGroupBox;
    auto* lv = new QVBoxLayout(left);
    lv->addWidget(headingWithCaptions(QStringLiteral("Dane o podmiocie prowadzącym fundusz pożyczkowy w okresie"),
                                      QStringLiteral("Ld_od"), QStringLiteral("Ld_do")));
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    int row = 0;
    for (const LabelledField& f : kOperatorFields) {
        const QString name = QString::fromLatin1(f.name);
        QLabel* label = boldLabel(QString::fromUtf8(f.label));
        QWidget* field = makeField(name);
        label->setBuddy(field);
        form->addWidget(label, row, 0);
        const bool wide = name == QLatin1String("e_nazwa_inst") || name == QLatin1String("e_adres_inst");
        if (name == QLatin1String("dt_rok_inst") || name == QLatin1String("cb_forma_inst"))
            field->setMinimumWidth(180);
        form->addWidget(field, row, 1, 1, wide ? 2 : 1);
        ++row;
    }
    form->setColumnStretch(1, 2);
    form->setColumnStretch(2, 1);
    lv->addLayout(form);
    lv->addStretch(1);
    top->addWidget(left, 3);

    // Right: period selection and the buttons.
    auto* right = new QGroupBox;
    right->setMinimumWidth(260);
    auto* rv = new QVBoxLayout(right);
    rv->addWidget(boldLabel(QStringLiteral("Dane")));
    auto makeButton = [](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(28);
        return b;
    };
    rv->addWidget(makeButton("bb_zdane", "&Zaimportuj dane"));
    auto* periods = new QGridLayout;
    periods->addWidget(boldLabel(QStringLiteral("od")), 0, 0, 1, 2);
    periods->addWidget(boldLabel(QStringLiteral("do")), 0, 2, 1, 2);
    const QStringList months = period::monthItems();
    const QStringList years = period::yearItems();
    const std::pair<const char*, const QStringList*> lists[] = {
        {"cb_odmc", &months}, {"cb_odrok", &years}, {"cb_domc", &months}, {"cb_dorok", &years}};
    int col = 0;
    for (const auto& [name, items] : lists) {
        auto* cb = new QComboBox;
        cb->setObjectName(QString::fromLatin1(name));
        cb->setEditable(true);
        cb->setInsertPolicy(QComboBox::NoInsert);
        // No completion: "1" would become "10" and "201" "2010", and another period be opened.
        cb->setCompleter(nullptr);
        cb->addItems(*items);
        cb->setCurrentIndex(-1);
        cb->setEditText(QString());
        cb->setMinimumWidth(items == &months ? 50 : 64);
        periods->addWidget(cb, 1, col++);
    }
    rv->addLayout(periods);
    rv->addWidget(makeButton("bb_edycja", "&Edycja okresu"));
    rv->addSpacing(16);
    rv->addWidget(boldLabel(QStringLiteral("Zapisywanie danych")));
    rv->addWidget(makeButton("bb_zapisw", "Zapi&sz zmiany"));
    QPushButton* zapis = makeButton("bb_zapis", "Zapisz do &pliku");
    zapis->setToolTip(QStringLiteral("Zapis i wysłanie danych do KSU"));
    rv->addWidget(zapis);
    rv->addWidget(makeButton("bb_druk", "&Drukuj dane"));
    rv->addWidget(makeButton("bb_wyjscie", "&Wyjście"));
    rv->addStretch(1);
    top->addWidget(right, 1);

    postep_ = new QProgressBar;
    postep_->setObjectName(QStringLiteral("Postep"));
    postep_->setRange(0, 100);
    postep_->setValue(0);
    // Beside the bar while an import runs: stops it, nothing stored.
    przerwij_ = new QPushButton(QStringLiteral("P&rzerwij"));
    przerwij_->setObjectName(QStringLiteral("bb_przerwij"));
    przerwij_->setToolTip(QStringLiteral("Przerywa import; nic nie zostanie zapisane"));
    przerwij_->setVisible(false);
    przerwij_->setEnabled(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(postep_, 1);
    bar->addWidget(przerwij_);
    outer->addLayout(bar);
    auto* sprImp = new QLabel;
    sprImp->setObjectName(QStringLiteral("spr_imp"));
    sprImp->setVisible(false);
    outer->addWidget(sprImp);
    return page;
}

QWidget* MainWindow::buildKapital()
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(headingWithCaptions(QStringLiteral("Kapitał pożyczkowy w okresie"), QStringLiteral("Lkp_od"),
                                         QStringLiteral("Lkp_do")));

    auto makeButton = [](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(90);
        return b;
    };
    auto makeGrid = [](const char* name, const QStringList& headers, int hiddenColumn) {
        auto* g = new QTableWidget(0, headers.size());
        g->setObjectName(QString::fromLatin1(name));
        g->setHorizontalHeaderLabels(headers);
        g->setColumnHidden(hiddenColumn, true);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        g->verticalHeader()->setVisible(false);
        return g;
    };

    // Upper half: the components of one group.
    auto* upper = new QGroupBox;
    auto* uv = new QVBoxLayout(upper);
    auto* pick = new QHBoxLayout;
    QLabel* pickLabel = boldLabel(QStringLiteral("Wybór grupy kapitału pożyczkowego"));
    pick->addWidget(pickLabel);
    auto* grupa = new AnswerList;
    grupa->setObjectName(QStringLiteral("cb_grupa"));
    pickLabel->setBuddy(grupa);
    grupa->setMinimumWidth(360);
    pick->addWidget(grupa);
    pick->addStretch(1);
    uv->addLayout(pick);
    grid1_ = makeGrid(
        "JvDBGrid1",
        {QStringLiteral("Rodzaj "), QStringLiteral("Wartość "), QStringLiteral("ID_SKL"), QStringLiteral("Szczegóły")},
        2);
    grid1_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    grid1_->setColumnWidth(0, 380);
    grid1_->setColumnWidth(1, 140);
    grid1_->horizontalHeader()->setStretchLastSection(true);
    uv->addWidget(grid1_, 1);
    auto* sumRow = new QHBoxLayout;
    sumRow->addWidget(makeButton("bb_dskl", "Dodaj "));
    sumRow->addWidget(makeButton("bb_uskl", "Usuń"));
    sumRow->addStretch(1);
    QLabel* sumaLabel = boldLabel(QStringLiteral("Suma:"));
    sumRow->addWidget(sumaLabel);
    auto* suma = new NumericEdit(NumericEdit::Kind::Currency);
    suma->setObjectName(QStringLiteral("JvValidateEdit7"));
    sumaLabel->setBuddy(suma);
    suma->setReadOnly(true);
    suma->setMinimumWidth(140);
    sumRow->addWidget(suma);
    uv->addLayout(sumRow);
    outer->addWidget(upper, 1);

    // Lower half: the change of capital and its sources.
    auto* lower = new QGroupBox;
    auto* lv = new QVBoxLayout(lower);
    lv->addWidget(boldLabel(QStringLiteral("Dane dotyczące kapitału pożyczkowego")));
    auto* change = new QGridLayout;
    QLabel* przKwLabel = boldLabel(QStringLiteral("Przyrost(+)/spadk(-) kapitału"));
    change->addWidget(przKwLabel, 0, 0);
    QWidget* przKw = makeField(QStringLiteral("Prz_kw"));
    przKw->setMaximumWidth(160);
    przKwLabel->setBuddy(przKw);
    change->addWidget(przKw, 0, 1, Qt::AlignLeft);
    QLabel* spadLabel = boldLabel(QStringLiteral("Przyczyna przyrostu lub spadku kapitału"));
    change->addWidget(spadLabel, 1, 0);
    QWidget* spad = makeField(QStringLiteral("Przyr_spad"));
    spadLabel->setBuddy(spad);
    change->addWidget(spad, 1, 1);
    change->setColumnStretch(1, 1);
    lv->addLayout(change);
    lv->addWidget(boldLabel(QStringLiteral("Źródła pozyskanego kapitału w okresie sprawozdawczym")));
    grid2_ = makeGrid("JvDBGrid2", {QStringLiteral("ID"), QStringLiteral("Nazwa źródła"), QStringLiteral("Kwota")}, 0);
    grid2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid2_->setColumnWidth(1, 520);
    grid2_->horizontalHeader()->setStretchLastSection(true);
    lv->addWidget(grid2_, 1);
    auto* srcButtons = new QHBoxLayout;
    srcButtons->addWidget(makeButton("bb_Dzrod", "Dodaj "));
    srcButtons->addWidget(makeButton("bb_Uzrod", "Usuń"));
    srcButtons->addStretch(1);
    lv->addLayout(srcButtons);
    outer->addWidget(lower, 1);
    return page;
}

QWidget* MainWindow::buildZasady()
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(headingWithCaptions(QStringLiteral("Zasady gospodarowania Funduszem Pożyczkowym w okresie"),
                                         QStringLiteral("Lz_od"), QStringLiteral("Lz_do")));
    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    int row = 0;
    for (const core::Rule& r : core::rules()) {
        QLabel* label = boldLabel(r.label, nullptr, true);
        QWidget* field = makeField(r.field);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        if (r.kind == core::RuleKind::Text) {
            grid->addWidget(field, row, 1, 1, 2);
        } else {
            field->setFixedWidth(140);
            grid->addWidget(field, row, 1, Qt::AlignLeft);
        }
        ++row;
    }
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 1);
    outer->addWidget(box);
    outer->addStretch(1);
    return page;
}

QWidget* MainWindow::buildDaneZbiorcze()
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(headingWithCaptions(QStringLiteral("Dane dotyczące udzielonych pożyczek za okres"),
                                         QStringLiteral("Lp_od"), QStringLiteral("Lp_do")));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sc_dane"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sc_dane_content"));
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 0, 0, 0);
    const auto& cats = core::categories();
    for (const core::Grouping& g : core::groupings()) {
        auto* box = new QGroupBox;
        auto* bv = new QVBoxLayout(box);
        bv->setSpacing(4);
        bv->addWidget(boldLabel(g.heading));
        auto* grid = new QGridLayout;
        bv->addLayout(grid);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(3);
        for (const auto& [row, text] :
             {std::pair{2, QStringLiteral("Liczba pożyczek")}, std::pair{3, QStringLiteral("Wartośc pożyczek")}}) {
            QLabel* l = boldLabel(text, nullptr, true);
            l->setFixedWidth(kSummaryLabelColumn);
            grid->addWidget(l, row, 0);
        }
        int col = 1;
        const int last = int(g.members.size()) + 1;
        std::vector<QWidget*> counts, values;
        for (int m : g.members) {
            const core::Category& c = cats[m];
            auto* head = new QLabel(c.label);
            head->setWordWrap(true);
            head->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            head->setFixedWidth(kSummaryColumn);
            QWidget* count = makeField(c.countField);
            QWidget* value = makeField(c.valueField);
            head->setBuddy(count);
            if (c.countField == QLatin1String("Jvl_in")) {
                // "Inne" heads its own column and the "w tym inst ekon i społ" column inside it.
                head->setFixedWidth(2 * kSummaryColumn + grid->horizontalSpacing());
                grid->addWidget(head, 0, col, 1, 2, Qt::AlignBottom);
            } else {
                grid->addWidget(head, 1, col, Qt::AlignBottom);
            }
            count->setFixedWidth(kSummaryColumn);
            value->setFixedWidth(kSummaryColumn);
            grid->addWidget(count, 2, col);
            grid->addWidget(value, 3, col);
            counts.push_back(count);
            values.push_back(value);
            ++col;
        }
        auto* sumHead = boldLabel(QStringLiteral("Suma"));
        sumHead->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        sumHead->setFixedWidth(kSummaryColumn);
        grid->addWidget(sumHead, 1, last, Qt::AlignBottom);
        QWidget* cs = makeField(g.countSum);
        QWidget* vs = makeField(g.valueSum);
        sumHead->setBuddy(cs);
        cs->setFixedWidth(kSummaryColumn);
        vs->setFixedWidth(kSummaryColumn);
        for (QWidget* s : {cs, vs}) {
            QFont f = s->font();
            f.setBold(true);
            s->setFont(f);
        }
        grid->addWidget(cs, 2, last);
        grid->addWidget(vs, 3, last);
        // Tab runs along the count row to its sum, then along the value row.
        counts.push_back(cs);
        counts.insert(counts.end(), values.begin(), values.end());
        counts.push_back(vs);
        for (size_t i = 1; i < counts.size(); ++i)
            QWidget::setTabOrder(counts[i - 1], counts[i]);
        grid->setColumnStretch(last + 1, 1);
        cv->addWidget(box);
    }
    cv->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    return page;
}

QWidget* MainWindow::buildAktywneStracone()
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(headingWithCaptions(QStringLiteral("Dane dotyczące aktywnych i straconych pożyczek w okresie"),
                                         QStringLiteral("La_od"), QStringLiteral("La_do")));
    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    auto* hl = boldLabel(QStringLiteral("Liczba pożyczek"));
    auto* hw = boldLabel(QStringLiteral("Wartość pożyczek"));
    hl->setAlignment(Qt::AlignCenter);
    hw->setAlignment(Qt::AlignCenter);
    grid->addWidget(hl, 0, 2);
    grid->addWidget(hw, 0, 3);
    int row = 1;
    for (const core::ActiveLostRow& r : core::activeLostRows()) {
        grid->addWidget(boldLabel(r.number), row, 0);
        QLabel* caption = boldLabel(r.caption, nullptr, true);
        grid->addWidget(caption, row, 1);
        QWidget* c = makeField(r.countField);
        QWidget* v = makeField(r.valueField);
        caption->setBuddy(c);
        c->setFixedWidth(150);
        v->setFixedWidth(170);
        grid->addWidget(c, row, 2);
        grid->addWidget(v, row, 3);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    outer->addWidget(box);

    auto* notes = new QGroupBox;
    auto* nv = new QVBoxLayout(notes);
    nv->addWidget(boldLabel(QStringLiteral("Dodatkowe informajce:")));
    for (const char* note : kNotes) {
        auto* l = new QLabel(QString::fromUtf8(note));
        l->setWordWrap(true);
        nv->addWidget(l);
    }
    outer->addWidget(notes);
    outer->addStretch(1);
    return page;
}

void MainWindow::buildMenu()
{
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Menu"));
    menu->setObjectName(QStringLiteral("Menu1"));
    auto add = [&](const char* name, const char* caption, void (MainWindow::*slot)()) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, slot] { guard([this, slot] { (this->*slot)(); }); });
        menuActions_.append(a);
    };
    add("Oprogramie1", "&O programie", &MainWindow::onOprogramie1Clicked);
    add("Wczyt", "&Wczytanie słownika składników", &MainWindow::onWczytClicked);
    add("Instalacjawersji1", "&Instalacja wersji", &MainWindow::onInstalacjaClicked);
    add("Historiaportfela1", "&Historia portfela", &MainWindow::onHistoriaClicked);
    add("Raportbledow1", "&Raport błędów importu", &MainWindow::onRaportBledowClicked);
    menu->addSeparator();
    add("Zamknicieprogramu1", "&Zamknięcie programu", &MainWindow::onZamkniecieClicked);
}

void MainWindow::connectActions()
{
    const std::pair<const char*, void (MainWindow::*)()> buttons[] = {
        {"bb_zdane", &MainWindow::onZdaneClicked},       {"bb_edycja", &MainWindow::onEdycjaClicked},
        {"bb_zapisw", &MainWindow::onZapiswClicked},     {"bb_zapis", &MainWindow::onZapisClicked},
        {"bb_druk", &MainWindow::onDrukClicked},         {"bb_wyjscie", &MainWindow::onWyjscieClicked},
        {"bb_dskl", &MainWindow::onDsklClicked},         {"bb_uskl", &MainWindow::onUsklClicked},
        {"bb_Dzrod", &MainWindow::onDzrodClicked},       {"bb_Uzrod", &MainWindow::onUzrodClicked},
        {"bb_przerwij", &MainWindow::onPrzerwijClicked},
    };
    for (const auto& [name, slot] : buttons) {
        QPushButton* b = button(QString::fromLatin1(name));
        Q_ASSERT(b);
        connect(b, &QPushButton::clicked, this, [this, s = slot] { guard([this, s] { (this->*s)(); }); });
    }

    auto* grupa = combo(QStringLiteral("cb_grupa"));
    connect(grupa, &QComboBox::activated, this, [this](int i) { guard([this, i] { onGrupaPicked(i); }); });
    connect(grupa, &QComboBox::editTextChanged, this, [this](const QString& t) { shown_.pickedGroup = t; });
    connect(grid2_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { guard([this, i] { onSourcesDoubleClicked(i); }); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        if (tabs_->widget(i)->objectName() == QLatin1String("Ts_kap_poz"))
            guard([this] { onCapitalTabEntered(); });
    });

    // Running sums: every member of a row recomputes that row when left.
    const auto& cats = core::categories();
    for (const core::Grouping& g : core::groupings()) {
        for (int m : g.members) {
            connect(numeric(cats[m].countField), &NumericEdit::left, this, [this, &g] { recomputeRow(g, true); });
            connect(numeric(cats[m].valueField), &NumericEdit::left, this, [this, &g] { recomputeRow(g, false); });
        }
    }
    widget<QLineEdit>(QStringLiteral("e_nip_inst"))->installEventFilter(this);
    connectContractLists();

    // Ctrl+S and Ctrl+P click "Zapisz zmiany" and "Drukuj dane" from any tab, while they can be clicked.
    for (const auto& [keys, name] :
         {std::pair{QKeySequence::Save, "bb_zapisw"}, std::pair{QKeySequence::Print, "bb_druk"}}) {
        QPushButton* b = button(QString::fromLatin1(name));
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, b, [b] {
            if (b->isEnabled())
                b->click();
        });
        b->setToolTip(b->toolTip().isEmpty() ? QKeySequence(keys).toString(QKeySequence::NativeText) : b->toolTip());
    }
}

// ---------------------------------------------------------------------------------------------
// Working copy

void MainWindow::sheetToWidgets()
{
    loadingWidgets_ = true;
    const core::PeriodSheet& sheet = shown_.sheet;
    for (const core::FieldInfo& f : core::fields()) {
        QWidget* w = widget(f.name);
        if (!w)
            continue;
        switch (f.kind) {
        case core::FieldKind::Text:
            if (auto* list = qobject_cast<AnswerList*>(w))
                list->showText(sheet.text(f.name));
            else if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->setText(sheet.text(f.name));
            break;
        case core::FieldKind::Count: static_cast<NumericEdit*>(w)->setCount(sheet.count(f.name)); break;
        case core::FieldKind::Value:
        case core::FieldKind::Ratio: static_cast<NumericEdit*>(w)->setMoney(sheet.value(f.name)); break;
        case core::FieldKind::Date: {
            const QDate d = sheet.date(f.name);
            static_cast<QDateEdit*>(w)->setDate(d.isValid() ? d : QDate(1899, 12, 30));
            break;
        }
        }
    }
    loadingWidgets_ = false;
}

void MainWindow::widgetsToSheet()
{
    // A number still being typed ends here (a save from the menu or the close question does not
    // move the focus): one that does not fit its column is refused with its warning.
    for (const core::FieldInfo& f : core::fields())
        if (auto* edit = qobject_cast<NumericEdit*>(widget(f.name)))
            edit->commitEntry();
    core::PeriodSheet& sheet = shown_.sheet;
    for (const core::FieldInfo& f : core::fields()) {
        QWidget* w = widget(f.name);
        if (!w)
            continue;
        switch (f.kind) {
        case core::FieldKind::Text:
            if (auto* list = qobject_cast<QComboBox*>(w))
                sheet.setText(f.name, list->currentText());
            else if (auto* edit = qobject_cast<QLineEdit*>(w))
                sheet.setText(f.name, edit->text());
            break;
        case core::FieldKind::Count: sheet.setCount(f.name, static_cast<NumericEdit*>(w)->count()); break;
        case core::FieldKind::Value:
        case core::FieldKind::Ratio: sheet.setValue(f.name, static_cast<NumericEdit*>(w)->money()); break;
        case core::FieldKind::Date: sheet.setDate(f.name, static_cast<QDateEdit*>(w)->date()); break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Entry rules

void MainWindow::recomputeRow(const core::Grouping& g, bool countRow)
{
    // Members are read by name, whichever of them was left.
    const auto& cats = core::categories();
    if (countRow) {
        qint64 total = 0;
        for (int m : g.members)
            total += numeric(cats[m].countField)->countOrZero();
        numeric(g.countSum)->setCount(total);
        shown_.sheet.setCount(g.countSum, total);
    } else {
        core::Money total;
        for (int m : g.members)
            total += numeric(cats[m].valueField)->moneyOrZero();
        numeric(g.valueSum)->setMoney(total);
        shown_.sheet.setValue(g.valueSum, total);
    }
}

void MainWindow::checkNip()
{
    auto* nip = widget<QLineEdit>(QStringLiteral("e_nip_inst"));
    const QString text = nip->text();
    const QString message = period::nipWarning(period::checkNip(text));
    if (message.isEmpty())
        return;
    nipChecking_ = true;
    prompter().warning(message, period::kNipCaption);
    nip->setFocus(Qt::OtherFocusReason);
    nipChecking_ = false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (contractListEvent(watched, e))
        return true;
    if (e->type() == QEvent::FocusOut && watched->objectName() == QLatin1String("e_nip_inst") && !nipChecking_) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Switching to another window or opening a popup does not leave the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            checkNip();
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Buttons and states

void MainWindow::setButtonEnabled(const QString& name, bool enabled)
{
    QPushButton* b = button(name);
    if (!b)
        return;
    if (busy_)
        busyStates_[b] = enabled;
    else
        b->setEnabled(enabled);
}

void MainWindow::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    if (busy) {
        busyStates_.clear();
        for (QPushButton* b : findChildren<QPushButton*>()) {
            busyStates_.insert(b, b->isEnabled());
            b->setEnabled(false);
        }
        for (QAction* a : menuActions_) {
            busyStates_.insert(a, a->isEnabled());
            a->setEnabled(false);
        }
        busy_ = true;
        return;
    }
    busy_ = false;
    for (auto it = busyStates_.cbegin(); it != busyStates_.cend(); ++it) {
        if (auto* b = qobject_cast<QPushButton*>(it.key()))
            b->setEnabled(it.value());
        else if (auto* a = qobject_cast<QAction*>(it.key()))
            a->setEnabled(it.value());
    }
    busyStates_.clear();
}

void MainWindow::showPeriodCaptions()
{
    const std::pair<const char*, const char*> pairs[] = {
        {"Ld_od", "Ld_do"}, {"Lkp_od", "Lkp_do"}, {"Lz_od", "Lz_do"}, {"Lp_od", "Lp_do"}, {"La_od", "La_do"}};
    for (const auto& [od, doo] : pairs) {
        auto* lo = widget<QLabel>(QString::fromLatin1(od));
        auto* ld = widget<QLabel>(QString::fromLatin1(doo));
        lo->setText(period::captionFrom(shown_.period.period));
        ld->setText(period::captionTo(shown_.period.period));
        lo->setVisible(true);
        ld->setVisible(true);
    }
}

void MainWindow::refreshGroupList()
{
    QComboBox* grupa = combo(QStringLiteral("cb_grupa"));
    grupa->clear();
    for (const core::DictEntry& g : shown_.groups)
        grupa->addItem(g.nazwa);
    grupa->setCurrentIndex(-1);
    grupa->setEditText(QString());
}

void MainWindow::enterEditMode()
{
    for (const char* name : {"bb_zapis", "bb_druk", "bb_zapisw", "bb_Dzrod", "bb_Uzrod"})
        setButtonEnabled(QString::fromLatin1(name), true);
    for (const char* name : {"bb_dskl", "bb_uskl"})
        setButtonEnabled(QString::fromLatin1(name), false);
}

// ---------------------------------------------------------------------------------------------
// Errors

void MainWindow::showError(const QString& text)
{
    prompter().error(text, QString::fromLatin1(core::kAppTitle));
}

bool MainWindow::guard(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const core::Cancelled&) {
        // The program is ending: not an error to show.
    } catch (const std::exception& e) {
        showError(errorText(e));
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Connection step

void MainWindow::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!firstShow_)
        return;
    firstShow_ = false;
    tabs_->setCurrentIndex(0);
    shown_.period.loaded = false;
    startConnectionStep();
}

void MainWindow::startConnectionStep()
{
    if (!connectionStep_) {
        connectionDone_ = true;
        emit connectionStepFinished();
        return;
    }
    worker_ = new ConnectionWorker(
        [this, step = connectionStep_] {
            UiThreadPrompter boxes(prompter(), this);
            try {
                step(session_, *this, boxes);
            } catch (const core::Cancelled&) {
                // The program is ending: the step just stops.
            } catch (const std::exception& e) {
                // A failing step (for example the usage log) ends with its error shown.
                const QString text = errorText(e);
                runOnThreadOf(this, [this, &text] { showError(text); });
            }
        },
        this);
    connect(worker_, &QThread::finished, this, [this] {
        connectionDone_ = true;
        emit connectionStepFinished();
    });
    worker_->start();
}

bool MainWindow::finishConnectionStep(int ms)
{
    QElapsedTimer t;
    t.start();
    while (worker_ && worker_->isRunning()) {
        if (ms >= 0 && t.elapsed() >= ms)
            return false;
        // The worker may be waiting on this thread (a box, the caption): serve it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker_->wait(20);
    }
    return true;
}

void MainWindow::stopWork()
{
    session_.stop.request_stop();
    // Innermost first; each one's exec() returns once the event loop runs again.
    for (int i = 0; i < 32; ++i) {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            break;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
}

void MainWindow::appendCaption(const QString& dots)
{
    runOnThreadOf(this, [this, &dots] { setWindowTitle(windowTitle() + dots); });
}

void MainWindow::applyConnectionButtons(bool reportingFailed, bool loanAccountingFailed)
{
    runOnThreadOf(this, [this, reportingFailed, loanAccountingFailed] {
        const data::ButtonDecision d = data::buttonDecision(reportingFailed, loanAccountingFailed);
        if (d.importEnabled)
            setButtonEnabled(QStringLiteral("bb_zdane"), *d.importEnabled);
        if (d.editEnabled)
            setButtonEnabled(QStringLiteral("bb_edycja"), *d.editEnabled);
    });
}

// ---------------------------------------------------------------------------------------------
// Closing

bool MainWindow::confirmClose()
{
    if (shown_.period.loaded && prompter().question(QStringLiteral("Czy chcesz zapisac zmiany?"), kClosingCaption)) {
        widgetsToSheet();
        saveAll();
    }
    return prompter().question(kExitQuestion, kClosingCaption);
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    if (exitNow_) {
        e->accept();
        stopWork();
        emit programEnding();
        return;
    }
    bool close = false;
    if (!busy_)
        guard([&] { close = confirmClose(); });
    if (close) {
        e->accept();
        stopWork();
        emit programEnding();
    } else {
        e->ignore();
    }
}

void MainWindow::keyPressEvent(QKeyEvent* e)
{
    // Esc closes only when the window itself has the focus; a field's Esc stays with the field.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == this) {
            close();
            return;
        }
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void MainWindow::onWyjscieClicked()
{
    close();
}

void MainWindow::onZapiswClicked()
{
    widgetsToSheet();
    saveAll();
}

void MainWindow::onZamkniecieClicked()
{
    if (busy_)
        return;
    if (shown_.period.loaded && prompter().question(QStringLiteral("Czy chcesz zapisac zmiany ?"), kClosingCaption)) {
        widgetsToSheet();
        saveAll();
    }
    if (prompter().question(kExitQuestion, kClosingCaption)) {
        exitNow_ = true;
        close();
    }
}

void MainWindow::onOprogramie1Clicked()
{
    about_->showFor(session_.settings);
}

} // namespace ui
