// Writes a PNG of every tab and of the About window into the build folder (screenshots/), at the
// window's size, so the layout can be looked at: labels readable, nothing cut or overlapping.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "core/Catalogue.h"
#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "UiTestSupport.h"

namespace {

TEST(Screenshots, EveryTabAndTheAboutWindow)
{
    const QString dir = QStringLiteral(TARVORS_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(dir));
    uitest::ScriptedPrompter prompter;
    data::Session session;
    session.settings.host = "localhost";
    session.settings.path = "/srv/tarvo/fundacja.fdb";
    session.settings.pathKsu = "/srv/tarvors/baza.fdb";
    ui::MainWindow window(session, &prompter);
    window.shown().period.period = core::Period::ofDays(QDate(2013, 1, 1), QDate(2013, 12, 31));
    window.setConnectionStep({});
    // Some figures, so the fields show how numbers sit in them.
    for (const core::FieldInfo& f : core::fields()) {
        if (f.kind == core::FieldKind::Count)
            window.shown().sheet.setCount(f.name, 1234);
        else if (f.kind == core::FieldKind::Value || f.kind == core::FieldKind::Ratio)
            window.shown().sheet.setValue(f.name, core::Money::parse("1234567.89"));
    }
    window.shown().sheet.setText("e_nazwa_inst", "Fundusz Pożyczkowy Żółć Sp. z o.o.");
    window.sheetToWidgets();
    window.showPeriodCaptions();
    window.resize(1264, 744 + 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const char* names[] = {"1_dane_funduszu", "2_kapital", "3_zasady", "4_dane_zbiorcze", "5_aktywne_stracone"};
    for (int i = 0; i < window.tabs()->count(); ++i) {
        window.tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        const QString file = dir + "/" + QString::fromLatin1(names[i]) + ".png";
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }
    // The whole of the scrolled summary blocks as well.
    window.tabs()->setCurrentIndex(3);
    auto* content = window.findChild<QWidget*>("sc_dane_content");
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->grab().save(dir + "/4_dane_zbiorcze_all.png"));

    window.findChild<QAction*>("Oprogramie1")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.aboutWindow()));
    EXPECT_TRUE(window.aboutWindow()->grab().save(dir + "/6_o_programie.png"));
    window.aboutWindow()->close();
}

} // namespace
