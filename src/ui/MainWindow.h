// The program's working window TGlowne: five tabs built from the field catalogue, the period
// lists, the buttons, the menu, the close handling and the connection step at first showing.
//
// The slots are split by subject over several files: MainWindow.cpp (layout, rules, closing),
// MainWindowImport.cpp (bb_zdane), MainWindowPeriod.cpp (bb_edycja, Save all),
// MainWindowExport.cpp (bb_zapis, bb_druk), MainWindowCapital.cpp (the capital tab),
// MainWindowMenu.cpp (dictionary load, schema upgrade, portfolio history), MainWindowContracts.cpp
// (the contracts behind a figure, the import's error rows).
//
// Every button and menu action is connected through guard(): an exception leaving a slot is
// shown by the default error display and the program goes on. A slot called directly (tests,
// another slot) is not guarded.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Progress.h"
#include "core/Prompter.h"
#include "core/ShownPeriod.h"
#include "data/ConnectionStep.h"
#include "data/ContractRegister.h"
#include "data/Session.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace core {
class Document;
}

namespace ui {

class AboutWindow;
class ConnectionWorker;
class ContractListWindow;
class NumericEdit;
class QtPrompter;

// What the connection step may do to the window; callable from the worker thread (each call is
// carried out on the UI thread and returns when done).
using ConnectionWindow = data::ConnectionView;

class MainWindow : public QMainWindow, private ConnectionWindow {
    Q_OBJECT

public:
    // The window works on `session` (not owned) and tells the user through `prompter` (not
    // owned), or through its own message boxes when none is given (tests give a scripted one).
    explicit MainWindow(data::Session& session, core::Prompter* prompter = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    data::Session& session() { return session_; }
    core::ShownPeriod& shown() { return shown_; }
    core::Prompter& prompter() { return *prompter_; }

    // Shows a document (the import error report, the printed summary) and returns when it is
    // closed. The default is the modal print preview; tests record instead.
    using ReportViewer = std::function<void(const core::Document& doc, bool errorReport)>;
    void setReportViewer(ReportViewer viewer);

    // The connection step run on the worker thread at first showing. The default runs the real
    // step (with the update check) on the session; tests replace it (empty: no step at all).
    using ConnectionStepFn = std::function<void(data::Session&, ConnectionWindow&, core::Prompter&)>;
    void setConnectionStep(ConnectionStepFn fn);
    // True once the connection step has finished (or there was none).
    bool connectionStepDone() const { return connectionDone_; }

    // The working copy <-> widgets. Widgets also write the sheet as the user edits them.
    void sheetToWidgets();
    void widgetsToSheet();

    // Widgets by object name (nullptr when missing).
    template <class T = QWidget>
    T* widget(const QString& name) const
    {
        return findChild<T*>(name);
    }
    QPushButton* button(const QString& name) const;
    NumericEdit* numeric(const QString& name) const;
    QComboBox* combo(const QString& name) const;
    QTableWidget* componentGrid() const { return grid1_; } // JvDBGrid1: Rodzaj, Wartość, ID_SKL (hidden), Szczegóły
    QTableWidget* sourcesGrid() const { return grid2_; } // JvDBGrid2: ID (hidden), Nazwa źródła, Kwota
    QProgressBar* progressBar() const { return postep_; }
    QTabWidget* tabs() const { return tabs_; }
    AboutWindow* aboutWindow() const { return about_; }
    core::Progress& progress(); // sets Postep, repaints without user input

    // During long work: every button and menu action disabled (states restored afterwards) and
    // close requests refused, so no other action starts while events are processed.
    void setBusy(bool busy);
    // Runs `work` on a worker thread while this thread keeps serving the window, and returns when
    // it has ended, rethrowing what it threw. The work's boxes, progress and `onUiThread` calls
    // reach the window on this thread. With `cancellable`, bb_przerwij is shown meanwhile: its
    // click makes the work's next pulse throw core::Cancelled.
    using WorkFn = std::function<void(core::Progress& progress, core::Prompter& boxes)>;
    void runOffUiThread(const WorkFn& work, bool cancellable);
    void onUiThread(const std::function<void()>& fn);
    // True when the last run of runOffUiThread was asked to stop by bb_przerwij.
    bool cancelRequested() const { return cancelRequested_.load(); }
    bool isBusy() const { return busy_; }

    // Shared by the import and the opening of a period.
    void showPeriodCaptions(); // "od " + start, "do " + end on every tab, made visible
    void refreshGroupList(); // cb_grupa items from the shown groups, text emptied
    void enterEditMode(); // button states after a successful import or opening

    // Brings the tab of a field forward and puts the focus into the field.
    void showField(const QString& name);

    // The default error display: the error's text in a modal box captioned with the title.
    void showError(const QString& text);
    // Runs fn; an fb::Error or std::exception is shown by the default error display.
    // Returns false when fn threw.
    bool guard(const std::function<void()>& fn);

    // Save all: the save operations in order, then "Dane zaktualizowane". Throws on a database error.
    // Virtual so that a test can stand in for the database work.
    virtual void saveAll();

    // The exit questions of the close handling; true when the window may close.
    bool confirmClose();

    // The program is ending (the close was accepted, a termination signal): requests the
    // session's stop, so the update check aborts, long work stops at its next pulse and no
    // message box opens any more, and closes the modal boxes and dialogs that are open.
    void stopWork();
    // Serves the connection step's worker until it has ended; false when it is still running
    // after `ms` (a negative `ms` waits as long as it takes). A worker stuck in a database call
    // (a server that accepts and never answers) cannot be stopped from here.
    bool finishConnectionStep(int ms);

public slots:
    void onZdaneClicked(); // bb_zdane: import run
    void onEdycjaClicked(); // bb_edycja: open a period for editing
    void onZapiswClicked(); // bb_zapisw: Save all
    void onZapisClicked(); // bb_zapis: the report check's findings, then the XML report file
    void onDrukClicked(); // bb_druk: printed summary
    void onWyjscieClicked(); // bb_wyjscie: close request
    void onPrzerwijClicked(); // bb_przerwij: stop the running import

    void onGrupaPicked(int index); // cb_grupa item picked
    void onDsklClicked(); // bb_dskl: add component
    void onUsklClicked(); // bb_uskl: remove component
    void onDzrodClicked(); // bb_Dzrod: add capital source
    void onUzrodClicked(); // bb_Uzrod: remove capital source
    void onSourcesDoubleClicked(const QModelIndex& index); // JvDBGrid2 double click: edit source
    void onCapitalTabEntered(); // tab "Kapitał pożyczkowy" entered: refresh the group sum
    void refreshSourcesGrid(); // JvDBGrid2 from the period's capital sources

    void onOprogramie1Clicked(); // "O programie"
    void onWczytClicked(); // "Wczytanie słownika składników"
    void onInstalacjaClicked(); // "Instalacja wersji"
    void onHistoriaClicked(); // "Historia portfela"
    void onPrzeplywyClicked(); // "Przepływy między okresami" of that window
    void onRaportBledowClicked(); // "Raport błędów importu": the register's error rows
    // The contracts behind a count or value field of tabs 4 and 5 (its double-click or Enter).
    void showContractsBehind(const QString& field);
    void onZamkniecieClicked(); // "Zamknięcie programu"

    // Enables or disables a button; during busy work the state applies when the work ends.
    void setButtonEnabled(const QString& name, bool enabled);

signals:
    void connectionStepFinished();
    void programEnding(); // the close was accepted: the program ends

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // ConnectionWindow (called from the worker thread)
    void appendCaption(const QString& dots) override;
    void applyConnectionButtons(bool reportingFailed, bool loanAccountingFailed) override;

    void buildUi();
    QWidget* buildDaneFunduszu();
    QWidget* buildKapital();
    QWidget* buildZasady();
    QWidget* buildDaneZbiorcze();
    QWidget* buildAktywneStracone();
    QWidget* makeField(const QString& name); // the widget of a catalogue field, bound to the sheet
    void buildMenu();
    void connectActions();
    void startConnectionStep();
    void recomputeRow(const core::Grouping& g, bool countRow);
    void connectContractLists();
    bool contractListEvent(QObject* watched, QEvent* e);
    // The shown period's register; nullopt (the user told why) when there is none.
    std::optional<std::vector<data::RegisterRow>> shownRegister(const QString& caption);
    ContractListWindow* contractWindow(const QString& objectName);
    void checkNip();

    data::Session& session_;
    core::ShownPeriod shown_;
    std::unique_ptr<QtPrompter> ownPrompter_;
    core::Prompter* prompter_ = nullptr;
    ReportViewer reportViewer_;
    std::unique_ptr<core::Progress> progress_;
    ConnectionStepFn connectionStep_;
    ConnectionWorker* worker_ = nullptr;
    bool firstShow_ = true;
    bool connectionDone_ = false;
    bool busy_ = false;
    bool exitNow_ = false; // "Zamknięcie programu" confirmed: close without questions
    bool loadingWidgets_ = false; // sheetToWidgets running: widgets do not write the sheet back
    bool workRunning_ = false; // work on the worker thread owns the sheet: widgets do not write it
    bool nipChecking_ = false;
    QHash<QObject*, bool> busyStates_;

    QTabWidget* tabs_ = nullptr;
    QProgressBar* postep_ = nullptr;
    QPushButton* przerwij_ = nullptr;
    std::atomic<bool> cancelRequested_{false};
    QTableWidget* grid1_ = nullptr;
    QTableWidget* grid2_ = nullptr;
    AboutWindow* about_ = nullptr;
    QList<QAction*> menuActions_;
};

} // namespace ui
