// tarvors-cli load-dictionary FILE: replaces the component dictionary from a Windows-1250 file.
#include "cli/Commands.h"
#include "data/DictionaryLoad.h"

namespace {

int runLoadDictionary(const QStringList& args)
{
    if (args.size() != 1)
        throw cli::UsageError{QStringLiteral("load-dictionary needs the dictionary file")};
    auto session = cli::openSession(false);
    // Naming the file on the command line is the confirmation: no warning or question first.
    return data::loadDictionary(*session, args.first()) ? 0 : 1;
}

cli::CliRegistrar reg({"load-dictionary", "load-dictionary FILE   replace the component dictionary, all or nothing",
                       runLoadDictionary});

} // namespace
