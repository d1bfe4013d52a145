// The About window: its four information lines, refilled on every opening and cleared on close,
// the two links and the e-mail label.
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"
#include "UiTestSupport.h"

namespace {

class About : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.settings.host = "";
        session.settings.path = "/srv/tarvo/fundacja.fdb";
        session.settings.pathKsu = "/srv/tarvors/baza.fdb";
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setConnectionStep({});
        about = window->aboutWindow();
        about->setUrlOpener([this](const QUrl& u) { opened.append(u); });
    }
    void openFromMenu() { window->findChild<QAction*>("Oprogramie1")->trigger(); }
    QStringList lines() const
    {
        return about->findChild<QPlainTextEdit*>("M_prog")->toPlainText().split('\n', Qt::SkipEmptyParts);
    }

    uitest::ScriptedPrompter prompter;
    data::Session session;
    std::unique_ptr<ui::MainWindow> window;
    ui::AboutWindow* about = nullptr;
    QList<QUrl> opened;
};

TEST_F(About, ShowsTheFourLinesNonModal)
{
    openFromMenu();
    EXPECT_EQ(about->objectName(), "To_prog");
    EXPECT_EQ(about->windowTitle(), "O programie");
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->size(), QSize(548, 329));
    EXPECT_EQ(about->findChild<QPlainTextEdit*>("M_prog")->size(), QSize(425, 113));
    const QStringList expected{"Wersja programu: Prog 1.16.5", "Ścieżka bazy Tarvo: /srv/tarvo/fundacja.fdb",
                               "Ścieżka bazy TarvoRS: /srv/tarvors/baza.fdb", "Host: "};
    EXPECT_EQ(about->findChild<QPlainTextEdit*>("M_prog")->toPlainText(), expected.join('\n'))
        << "an empty host leaves \"Host: \" with nothing after it";
}

TEST_F(About, ReopeningShowsTheLinesOnce)
{
    openFromMenu();
    openFromMenu();
    EXPECT_EQ(lines().size(), 4) << "chosen again while open";
    about->close();
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(about->findChild<QPlainTextEdit*>("M_prog")->toPlainText().isEmpty()) << "closing clears the box";
    session.settings.host = "serwer";
    openFromMenu();
    ASSERT_EQ(lines().size(), 4);
    EXPECT_EQ(lines()[3], "Host: serwer");
}

TEST_F(About, LinksOpenTheirPagesAndTheMailLabelNothing)
{
    openFromMenu();
    auto* l4 = about->findChild<QLabel*>("Label4");
    auto* l5 = about->findChild<QLabel*>("Label5");
    auto* l6 = about->findChild<QLabel*>("Label6");
    ASSERT_TRUE(l4 && l5 && l6);
    QTest::mouseDClick(l6, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty()) << "the e-mail address starts nothing";
    QTest::mouseDClick(l4, Qt::LeftButton);
    QTest::mouseDClick(l5, Qt::LeftButton);
    EXPECT_EQ(opened, (QList<QUrl>{ui::AboutWindow::remoteHelpUrl(), ui::AboutWindow::webSiteUrl()}));
    for (QLabel* l : {l4, l5, l6}) {
        EXPECT_EQ(l->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    EXPECT_TRUE(l4->font().underline());
    EXPECT_TRUE(l5->font().underline());
    EXPECT_FALSE(l6->font().underline());
    EXPECT_TRUE(about->findChildren<QLabel*>().size() >= 6);
}

} // namespace
