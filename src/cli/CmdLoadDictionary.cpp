// tarvors-cli load-dictionary FILE: replaces the component dictionary from a Windows-1250 file.
#include "cli/Commands.h"
#include "data/DictionaryLoad.h"

namespace {

int runLoadDictionary(const cli::CliArgs& args)
{
    if (args.positional.size() != 1)
        throw cli::UsageError{QStringLiteral("podaj plik słownika")};
    auto session = cli::openSession(false);
    // Naming the file on the command line is the confirmation: no warning or question first.
    return data::loadDictionary(*session, cli::prompter(), args.positional.first()) ? cli::kSuccess : cli::kFailure;
}

cli::CliRegistrar reg({"load-dictionary",
                       "PLIK",
                       "wczytuje słownik składników kapitału z pliku",
                       "Zastępuje słownik składników kapitału pożyczkowego słownikiem z pliku (tekst w kodowaniu "
                       "Windows-1250, cztery wiersze na pozycję: nazwa, kod, kod nadrzędny, rodzaj), jak pozycja "
                       "menu „Wczytanie słownika składników”. Wiersze mogą się kończyć znakami CR LF, LF albo CR; "
                       "znacznik UTF-8 (BOM) na początku jest pomijany. Słownik jest zastępowany w całości albo "
                       "wcale: plik w UTF-8, bez żadnej pozycji, z niepełną ostatnią pozycją albo z powtórzonym "
                       "kodem jest odrzucany, a pierwsza pozycja, której baza nie przyjmie, kończy wczytywanie bez "
                       "zmian w słowniku. Komunikat o powodzeniu pojawia się dopiero po zapisaniu słownika.",
                       {},
                       runLoadDictionary});

} // namespace
