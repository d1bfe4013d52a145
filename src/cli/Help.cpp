#include "cli/Help.h"

#include <QRegularExpression>

#include <algorithm>

#include <sys/ioctl.h>
#include <unistd.h>

#include "core/Formats.h"

namespace cli {

namespace {

const char* const kLead =
    "Wykonuje główne prace programu TarvoRS bez okna: tworzy bazę danych sprawozdań, importuje okres z "
    "bazy programu Tarvo, pokazuje i sprawdza dane okresu, zapisuje plik XML sprawozdania i wydruk danych jako PDF. "
    "Korzysta z tych samych ustawień (TR.ini) i tego samego kodu co program z oknem.";

QString optionTerm(const QCommandLineOption& o)
{
    QStringList names;
    for (const QString& n : o.names())
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString term = names.join(QStringLiteral(", "));
    if (!o.valueName().isEmpty())
        term += QLatin1Char(' ') + o.valueName();
    return term;
}

QString synopsisOf(const CliCommand& c)
{
    QString s = QStringLiteral("tarvors-cli ") + QString::fromUtf8(c.name);
    if (c.arguments && *c.arguments)
        s += QLatin1Char(' ') + QString::fromUtf8(c.arguments);
    return s;
}

// Lines of at most `width` characters, broken at blanks.
QStringList wrap(const QString& text, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QString troff(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QStringLiteral("\\&"));
    return text;
}

void appendSection(QString& out, const HelpSection& s, const char* macro)
{
    out += QString::fromLatin1(macro) + QLatin1Char(' ') + troff(s.title.toUpper()) + QLatin1Char('\n');
    for (const QString& p : s.paragraphs)
        out += QStringLiteral(".PP\n") + troff(p) + QLatin1Char('\n');
    for (const auto& [term, text] : s.items)
        out += QStringLiteral(".TP\n.B ") + troff(term) + QLatin1Char('\n') + troff(text) + QLatin1Char('\n');
}

} // namespace

QString versionLine()
{
    // The version of the title "Prog 1.16.5", which the program records and the update check compares.
    const QString title = QString::fromLatin1(core::kAppTitle);
    return QStringLiteral("tarvors-cli ") + title.section(QLatin1Char(' '), -1);
}

HelpPage overviewHelp()
{
    HelpPage page;
    page.synopsis = {QStringLiteral("tarvors-cli POLECENIE [ARGUMENTY] [OPCJE]"),
                     QStringLiteral("tarvors-cli POLECENIE --help"), QStringLiteral("tarvors-cli help [POLECENIE]"),
                     QStringLiteral("tarvors-cli --help | --version")};
    page.lead = QString::fromUtf8(kLead);

    HelpSection list{QStringLiteral("Polecenia"), {}, {}};
    for (const CliCommand& c : commands())
        list.items.emplace_back(synopsisOf(c).mid(12), QString::fromUtf8(c.summary));
    page.sections.push_back(list);

    page.sections.push_back({QStringLiteral("Opcje"),
                             {},
                             {{QStringLiteral("-h, --help"),
                               QStringLiteral("wyświetla tę pomoc; po nazwie polecenia pomoc tego polecenia")},
                              {QStringLiteral("-v, --version"), QStringLiteral("wyświetla wersję programu")}}});
    page.sections.push_back(
        {QStringLiteral("Okresy i pytania"),
         {QStringLiteral("Miesiące podaje się jako MM/RRRR, np. 01/2013; okres obejmuje całe miesiące od OD do DO."),
          QStringLiteral(
              "Na pytania, które zadałby program z oknem, odpowiadają opcje polecenia (np. --overwrite); bez "
              "takiej opcji odpowiedzią jest „Nie”."),
          QStringLiteral(
              "Na standardowe wyjście idą tylko wyniki: wykaz, tabela, a z -o - (albo --pdf -) zawartość pliku. "
              "Wszystko inne, czyli komunikaty, pytania z odpowiedziami, potwierdzenie zapisu pliku "
              "(„Zapisano: …”) i postęp pracy w procentach, idzie na standardowe wyjście błędów; postęp tylko "
              "wtedy, gdy jest ono terminalem. Nieudany zapis na standardowe wyjście (także ostatnie opróżnienie "
              "bufora i zamknięcie) kończy polecenie kodem 1."),
          QStringLiteral(
              "Plik wyniku podany w opcji (-o, --pdf, --chart) jest zapisywany obok i dopiero po sprawdzeniu "
              "zastępuje wcześniejszy; jego folder musi istnieć. Urządzenie (np. /dev/null) i potok nazwany są "
              "zapisywane wprost, nigdy zastępowane plikiem. Dowiązanie symboliczne jest zastępowane nowym "
              "plikiem, a plik, na który wskazywało, zostaje nietknięty.")},
         {}});
    page.sections.push_back(
        {QStringLiteral("Kody wyjścia"),
         {},
         {{QStringLiteral("0"), QStringLiteral("praca wykonana")},
          {QStringLiteral("1"), QStringLiteral("błąd; komunikat jest na standardowym wyjściu błędów")},
          {QStringLiteral("2"), QStringLiteral("błędne argumenty lub opcje")},
          {QStringLiteral("3"), QStringLiteral("na pytanie programu odpowiedziano „Nie”; nic nie zmieniono")},
          {QStringLiteral("4"), QStringLiteral("sprawdzenie okresu (check) znalazło co najmniej jeden BŁĄD")},
          {QStringLiteral("5"),
           QStringLiteral("import: okres zapisano, ale raportu importu nie (komunikat mówi, jak go zapisać)")},
          {QStringLiteral("6"), QStringLiteral("import: połączenie z serwerem zerwało się podczas zatwierdzania i nie "
                                               "wiadomo, czy okres zapisano (komunikat mówi, jak to sprawdzić)")},
          {QStringLiteral("130"),
           QStringLiteral("przerwano sygnałem SIGINT (Ctrl+C); niezatwierdzone zmiany wycofano")},
          {QStringLiteral("143"), QStringLiteral("przerwano sygnałem SIGTERM; niezatwierdzone zmiany wycofano")}}});
    page.sections.push_back(
        {QStringLiteral("Pliki"),
         {QStringLiteral(
             "Gdy obok programu leży plik TR.ini albo ustawiona jest zmienna TARVORS_HOME, wszystkie pliki są "
             "w tym jednym folderze programu. Program zainstalowany w systemie korzysta z folderów "
             "użytkownika:")},
         {{QStringLiteral("~/.config/TarvoRS/TR.ini"), QStringLiteral("ustawienia połączeń z bazami danych")},
          {QStringLiteral("~/.local/share/TarvoRS"), QStringLiteral("pobrane pliki Wersja.txt i Slownik.txt")},
          {QStringLiteral("<Dokumenty>/TarvoRS/Eksport"),
           QStringLiteral("plik XML sprawozdania (plik.xml) i raporty importu (IMP_*.pdf); <Dokumenty> to folder "
                          "dokumentów użytkownika")}}});
    page.sections.push_back(
        {QStringLiteral("Środowisko"),
         {},
         {{QStringLiteral("TARVORS_HOME"), QStringLiteral("folder programu: TR.ini, Eksport, Wersja.txt, Slownik.txt")},
          {QStringLiteral("TARVORS_DEPLOY_CONF"),
           QStringLiteral("plik domyślnego użytkownika i hasła bazy danych zamiast /etc/tarvors/deployment.conf")},
          {QStringLiteral("FIREBIRD_LOCK"),
           QStringLiteral("folder blokad silnika Firebird (domyślnie /tmp/firebird, a gdy jest on zamknięty "
                          "dla użytkownika: ~/.cache/tarvors/firebird)")},
          {QStringLiteral("TARVORS_DUMPABLE"),
           QStringLiteral("1: dla pomocy technicznej program zostawia zrzut pamięci (core) po awarii; bez niej "
                          "zrzutu nie ma, aby nie trafiły do niego hasła")}}});
    return page;
}

HelpPage commandHelp(const CliCommand& command)
{
    HelpPage page;
    page.synopsis = {synopsisOf(command)};
    const QStringList paragraphs = QString::fromUtf8(command.description).split(QStringLiteral("\n\n"));
    page.lead = paragraphs.first();
    if (paragraphs.size() > 1)
        page.sections.push_back({QString(), paragraphs.mid(1), {}});
    HelpSection options{QStringLiteral("Opcje"), {}, {}};
    for (const QCommandLineOption& o : command.options)
        options.items.emplace_back(optionTerm(o), o.description());
    options.items.emplace_back(QStringLiteral("-h, --help"), QStringLiteral("wyświetla tę pomoc"));
    page.sections.push_back(options);
    return page;
}

int terminalColumns(int fd)
{
    winsize size{};
    if (::isatty(fd) == 1 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return std::clamp(int(size.ws_col), 40, 200);
    return 80;
}

QString plainText(const HelpPage& page, int width)
{
    QString out;
    const QString margin(8, QLatin1Char(' '));
    for (int i = 0; i < page.synopsis.size(); ++i) {
        // A synopsis too long for the line goes on, indented, on the next.
        const QString first = wrap(page.synopsis[i], width - int(margin.size())).value(0);
        out += (i == 0 ? QStringLiteral("Użycie: ") : margin) + first + QLatin1Char('\n');
        for (const QString& rest : wrap(page.synopsis[i].mid(first.size()), width - int(margin.size()) - 4))
            out += margin + QStringLiteral("    ") + rest + QLatin1Char('\n');
    }
    out += QLatin1Char('\n') + wrap(page.lead, width).join(QLatin1Char('\n')) + QLatin1Char('\n');
    for (const HelpSection& s : page.sections) {
        out += QLatin1Char('\n');
        if (!s.title.isEmpty())
            out += s.title + QStringLiteral(":\n");
        for (const QString& p : s.paragraphs)
            out += wrap(p, width).join(QLatin1Char('\n')) + QLatin1Char('\n');
        int termWidth = 0;
        for (const auto& item : s.items)
            termWidth = std::max(termWidth, int(item.first.size()));
        termWidth = std::min(termWidth, std::min(32, width / 3));
        for (const auto& [term, text] : s.items) {
            const QString indent(2 + termWidth + 3, QLatin1Char(' '));
            const QStringList lines = wrap(text, width - int(indent.size()));
            if (term.size() > termWidth) {
                out += QStringLiteral("  ") + term + QLatin1Char('\n');
                for (const QString& l : lines)
                    out += indent + l + QLatin1Char('\n');
                continue;
            }
            for (int i = 0; i < lines.size(); ++i)
                out += (i == 0 ? QStringLiteral("  ") + term.leftJustified(termWidth + 3) : indent) + lines[i]
                       + QLatin1Char('\n');
        }
    }
    return out;
}

QString manPage()
{
    const HelpPage overview = overviewHelp();
    const QString version = versionLine().section(QLatin1Char(' '), 1);
    QString out = QStringLiteral(".\\\" Generated from the help of tarvors-cli; edit that, not this file.\n");
    out += QStringLiteral(".TH TARVORS\\-CLI 1 \"\" \"TarvoRS %1\" \"Polecenia użytkownika\"\n").arg(version);
    out +=
        QStringLiteral(".SH NAZWA\ntarvors\\-cli \\- sprawozdanie funduszu pożyczkowego bez okna programu TarvoRS\n");
    out += QStringLiteral(".SH SKŁADNIA\n");
    for (const QString& line : overview.synopsis)
        out += QStringLiteral(".B ") + troff(line) + QStringLiteral("\n.br\n");
    out += QStringLiteral(".SH OPIS\n") + troff(overview.lead) + QLatin1Char('\n');
    out += QStringLiteral(".SH POLECENIA\n");
    for (const CliCommand& c : commands()) {
        const HelpPage page = commandHelp(c);
        out += QStringLiteral(".SS ") + troff(page.synopsis.first().mid(12)) + QLatin1Char('\n');
        out += troff(page.lead) + QLatin1Char('\n');
        for (const HelpSection& s : page.sections) {
            for (const QString& p : s.paragraphs)
                out += QStringLiteral(".PP\n") + troff(p) + QLatin1Char('\n');
            for (const auto& [term, text] : s.items)
                out += QStringLiteral(".TP\n.B ") + troff(term) + QLatin1Char('\n') + troff(text) + QLatin1Char('\n');
        }
    }
    // The overview's sections after its list of commands, which the section above replaces.
    for (size_t i = 1; i < overview.sections.size(); ++i)
        appendSection(out, overview.sections[i], ".SH");
    return out;
}

QString bashCompletion()
{
    QStringList names;
    for (const CliCommand& c : commands())
        names << QString::fromUtf8(c.name);
    QString options; // one case per command: its options
    QString formats; // one case per command with --format: its values
    for (const CliCommand& c : commands()) {
        QStringList words{QStringLiteral("--help"), QStringLiteral("-h")};
        for (const QCommandLineOption& o : c.options) {
            for (const QString& n : o.names())
                words << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
            if (o.names().contains(QStringLiteral("format"))) {
                static const QRegularExpression word(QStringLiteral("[a-z]+"));
                QStringList values;
                for (auto it = word.globalMatch(o.description()); it.hasNext();) {
                    const QString v = it.next().captured();
                    if (v != QLatin1String("albo"))
                        values << v;
                }
                formats += QStringLiteral("            %1) values=\"%2\" ;;\n")
                               .arg(QString::fromUtf8(c.name), values.join(QLatin1Char(' ')));
            }
        }
        options +=
            QStringLiteral("        %1) opts=\"%2\" ;;\n").arg(QString::fromUtf8(c.name), words.join(QLatin1Char(' ')));
    }
    QStringList fileOptions;
    for (const CliCommand& c : commands())
        for (const QCommandLineOption& o : c.options)
            if (o.valueName() == QLatin1String("PLIK"))
                for (const QString& n : o.names()) {
                    const QString option = (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
                    if (!fileOptions.contains(option))
                        fileOptions << option;
                }

    QString out = QStringLiteral("# bash completion for tarvors-cli; generated from its help by the build, edit that.\n"
                                 "_tarvors_cli()\n"
                                 "{\n"
                                 "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                                 "    local command=\"\" i opts values\n"
                                 "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                                 "        case ${COMP_WORDS[i]} in\n"
                                 "            -*) ;;\n"
                                 "            *) command=${COMP_WORDS[i]}; break ;;\n"
                                 "        esac\n"
                                 "    done\n"
                                 "    COMPREPLY=()\n"
                                 "    if [[ -z $command ]]; then\n"
                                 "        COMPREPLY=($(compgen -W \"%1 help --help --version\" -- \"$cur\"))\n"
                                 "        return\n"
                                 "    fi\n"
                                 "    if [[ $command == help ]]; then\n"
                                 "        COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))\n"
                                 "        return\n"
                                 "    fi\n"
                                 "    case $prev in\n"
                                 "        --format)\n"
                                 "            case $command in\n"
                                 "%2"
                                 "            esac\n"
                                 "            COMPREPLY=($(compgen -W \"$values\" -- \"$cur\"))\n"
                                 "            return ;;\n"
                                 "        %3)\n"
                                 "            local IFS=$'\\n'\n"
                                 "            compopt -o filenames 2>/dev/null\n"
                                 "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                                 "            return ;;\n"
                                 "        --field)\n"
                                 "            return ;;\n"
                                 "    esac\n"
                                 "    case $command in\n"
                                 "%4"
                                 "        *) return ;;\n"
                                 "    esac\n"
                                 "    if [[ $cur == -* ]]; then\n"
                                 "        COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
                                 "    elif [[ $command == init || $command == load-dictionary ]]; then\n"
                                 "        local IFS=$'\\n'\n"
                                 "        compopt -o filenames 2>/dev/null\n"
                                 "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                                 "    fi\n"
                                 "}\n"
                                 "complete -F _tarvors_cli tarvors-cli\n");
    return out.arg(names.join(QLatin1Char(' ')), formats, fileOptions.join(QLatin1Char('|')), options);
}

} // namespace cli
