// tarvors-cli needs no display: it links no widget library and runs where no display can be
// reached (cron, a stale ssh environment) as it runs anywhere else.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "support/NoDisplay.h"

namespace {

TEST(CliWithoutDisplay, LinksNoWidgetLibrary)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(TARVORS_CLI_PATH)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    ASSERT_TRUE(libraries.contains("libQt6Core.so")) << libraries.toStdString();
    for (const char* library : {"libQt6Widgets", "libQt6Charts", "libQt6OpenGL", "libQt6PrintSupport"})
        EXPECT_FALSE(libraries.contains(QString::fromLatin1(library))) << library << "\n" << libraries.toStdString();
}

TEST(CliWithoutDisplay, VersionAndHelpAnswerInEveryEnvironment)
{
    for (const testsupport::NoDisplay& c : testsupport::noDisplayCases()) {
        SCOPED_TRACE(c.name);
        const QProcessEnvironment env = testsupport::environmentOf(c);
        const testsupport::ProgramRun version = testsupport::runProgram(TARVORS_CLI_PATH, {"--version"}, env);
        EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
        EXPECT_EQ(version.out, "tarvors-cli 1.16.5\n");
        EXPECT_EQ(version.err, "") << "no word from Qt about the display";
        const testsupport::ProgramRun help = testsupport::runProgram(TARVORS_CLI_PATH, {"history", "--help"}, env);
        EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.contains("--chart")) << help.out.toStdString();
    }
}

} // namespace
