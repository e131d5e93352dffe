/*
 * Parses the admin tool's command line and dispatches to the database functions. RunCommandLine
 * chooses a Command from a fixed table by the first argument, and parseOptions checks the rest
 * against that command's value options, flags and required options. run then reads the resulting
 * map, calls CreateDatabase, RegisterAlias, FindAlias, FillDemo or Generate, and writes one result
 * line to out. A usage mistake is thrown as UsageError and printed with the usage text; any other
 * std::exception prints only its message; both give exit code 1.
 */
#include "tools/DbAdmin.h"

#include <QHash>
#include <exception>
#include <stdexcept>

namespace dbadmin {

namespace {

const char* const kUsage =
    "usage: ulmaro-dbadmin <command> [options]\n"
    "\n"
    "commands:\n"
    "  create   --folder DIR [--without-tecnico]\n"
    "           create DIR/database.sqlite with every table (fails if it exists)\n"
    "  alias    [--config FILE] --name NAME --folder DIR\n"
    "           register the alias NAME for DIR in the alias file\n"
    "  alias    [--config FILE] --name NAME --check\n"
    "           print the folder of NAME; fails when the alias file does not define it\n"
    "           (default: $DBENGINE_CONFIG, else $XDG_CONFIG_HOME/dbengine/aliases.ini)\n"
    "  demo     --folder DIR\n"
    "           fill a new database with demo doctors, exam types, phrases, patients, exams\n"
    "  generate --folder DIR --patients N --exams M [--seed S]\n"
    "           add N generated patients with M exams each (same seed, same rows)\n";

// Keeps command-line mistakes apart from failures of the work itself, so the usage text follows
// only these.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void usageError(const QString& message) {
    throw UsageError(message.toStdString());
}

// One command's grammar. Each entry in required must also be in valueOptions or flags; otherwise
// giving it fails as an unknown option, and leaving it out fails as missing.
struct Command {
    QString name;
    QStringList valueOptions; // each takes one value
    QStringList flags;
    QStringList required;
};

// Built once on first call. alias requires only --name because whether it needs --folder depends
// on --check, and run checks that itself.
const QList<Command>& commands() {
    static const QList<Command> list = {
        {"create", {"--folder"}, {"--without-tecnico"}, {"--folder"}},
        {"alias", {"--config", "--name", "--folder"}, {"--check"}, {"--name"}},
        {"demo", {"--folder"}, {}, {"--folder"}},
        {"generate",
         {"--folder", "--patients", "--exams", "--seed"},
         {},
         {"--folder", "--patients", "--exams"}},
    };
    return list;
}

QHash<QString, QString> parseOptions(const Command& command, const QStringList& arguments) {
    QHash<QString, QString> options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A repeated option is refused, so a later value never silently replaces an earlier one.
        if (options.contains(argument))
            usageError(QStringLiteral("%1 given twice").arg(argument));
        if (command.flags.contains(argument)) {
            options.insert(argument, QString());
        } else if (command.valueOptions.contains(argument)) {
            // An empty next argument counts as missing, so --folder "" fails here. A following
            // argument that starts with dashes is still taken as the value: --name --check stores
            // "--check" as the name.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                usageError(QStringLiteral("%1 needs a value").arg(argument));
            options.insert(argument, arguments.at(++i));
        } else {
            usageError(QStringLiteral("unknown option \"%1\" for %2").arg(argument, command.name));
        }
    }
    // Runs after every argument has been read, so an unknown option is reported before a missing
    // one.
    for (const QString& option : command.required)
        if (!options.contains(option))
            usageError(QStringLiteral("%1 needs %2").arg(command.name, option));
    return options;
}

// Parses the option's text as a 64-bit integer and checks it against the inclusive range [low,
// high]. Text that does not parse, such as "10k", and values out of range both get one message
// that quotes the text; an absent option reads as an empty string and fails to parse.
qint64 number(const QHash<QString, QString>& options, const QString& option, qint64 low,
              qint64 high) {
    bool ok = false;
    qint64 value = options.value(option).toLongLong(&ok);
    if (!ok || value < low || value > high)
        throw std::runtime_error(
            QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"")
                .arg(option)
                .arg(low)
                .arg(high)
                .arg(options.value(option))
                .toStdString());
    return value;
}

void run(const Command& command, const QHash<QString, QString>& options, QTextStream& out) {
    // Empty when --folder is absent. Only alias can get here without it, and alias checks for
    // --folder before using this value.
    QString folder = options.value(QStringLiteral("--folder"));
    if (command.name == QLatin1String("create")) {
        CreateOptions create;
        create.withTecnico = !options.contains(QStringLiteral("--without-tecnico"));
        CreateDatabase(folder, create);
        out << "created " << DatabaseFile(folder) << '\n';
    } else if (command.name == QLatin1String("alias")) {
        // QHash::value takes the default as an argument, so DefaultConfigFile runs even when
        // --config is given.
        QString config = options.value(QStringLiteral("--config"), DefaultConfigFile());
        QString name = options.value(QStringLiteral("--name"));
        if (options.contains(QStringLiteral("--check"))) {
            // With --check, a --folder would otherwise be parsed and then ignored.
            if (options.contains(QStringLiteral("--folder")))
                usageError(QStringLiteral("alias --check takes no --folder"));
            QString registered;
            if (!FindAlias(config, name, &registered))
                throw std::runtime_error(QStringLiteral("the alias %1 is not defined in %2")
                                             .arg(name, config)
                                             .toStdString());
            out << registered << '\n';
            return;
        }
        if (!options.contains(QStringLiteral("--folder")))
            usageError(QStringLiteral("alias needs --folder"));
        RegisterAlias(config, name, folder);
        out << "alias " << name << " registered in " << config << '\n';
    } else if (command.name == QLatin1String("demo")) {
        FillDemo(folder);
        out << "demo rows added to " << DatabaseFile(folder) << '\n';
    } else {
        GenerateOptions generate;
        // The ranges keep the casts lossless: 10000000 and 1000 fit an int, and 0xFFFFFFFF is the
        // largest quint32. Without --seed the GenerateOptions default seed stays.
        generate.patients = int(number(options, QStringLiteral("--patients"), 0, 10000000));
        generate.examsPerPatient = int(number(options, QStringLiteral("--exams"), 0, 1000));
        if (options.contains(QStringLiteral("--seed")))
            generate.seed = quint32(number(options, QStringLiteral("--seed"), 0, 0xFFFFFFFFLL));
        Generate(folder, generate);
        out << "generated " << generate.patients << " patients with " << generate.examsPerPatient
            << " exams each in " << DatabaseFile(folder) << '\n';
    }
}

} // namespace

int RunCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments.mid(1); // the program's own name comes first
    if (args.isEmpty()) {
        err << kUsage;
        err.flush();
        return 1;
    }
    // Help is recognised only as the first argument and goes to out with code 0, while a bare call
    // prints the usage to err and returns 1.
    if (args.first() == QLatin1String("help") || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h")) {
        out << kUsage;
        out.flush();
        return 0;
    }
    int code = 0;
    try {
        const Command* command = nullptr;
        // Command names are unique, so at most one candidate matches.
        for (const Command& candidate : commands())
            if (candidate.name == args.first())
                command = &candidate;
        if (!command)
            usageError(QStringLiteral("unknown command \"%1\"").arg(args.first()));
        // parseOptions runs before run, so nothing touches a database until the whole command line
        // has passed its checks.
        run(*command, parseOptions(*command, args.mid(1)), out);
    } catch (const UsageError& e) {
        err << "ulmaro-dbadmin: " << QString::fromUtf8(e.what()) << "\n\n" << kUsage;
        code = 1;
    } catch (const std::exception& e) {
        err << "ulmaro-dbadmin: " << QString::fromUtf8(e.what()) << '\n';
        code = 1;
    }
    // Both streams are flushed on every path, so output written before an error still appears.
    out.flush();
    err.flush();
    return code;
}

} // namespace dbadmin
