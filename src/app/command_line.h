#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "database/database_module.h"
#include "store/data_folder_choice.h"

namespace keppora::app {

struct CommandLine {
    // ReadOnly: --report and the exports, which only read the data folder and open no window.
    // InitDatabase: --init, which makes the tables in an empty database. MoveFolder:
    // --import-folder or --export-folder, between a data folder and the database. CheckBooks:
    // --check, whether every balance is the sum of its entries. AddCounter: --add-counter with
    // --shop, naming the shop a counter sells for. UpgradeDatabase: --upgrade, which brings older
    // tables to this program's.
    enum class Action {
        Run,
        ShowHelp,
        ShowVersion,
        Refuse,
        ReadOnly,
        InitDatabase,
        MoveFolder,
        CheckBooks,
        AddCounter,
        UpgradeDatabase
    };
    Action action = Action::Run;
    std::optional<std::string> dataDir;        // --data-dir
    std::optional<std::string> database;       // --database: a libpq connection string or URI
    std::optional<std::string> importFolder;   // --import-folder
    std::optional<std::string> exportFolder;   // --export-folder
    std::optional<std::string> addCounter;     // --add-counter: a counter's login role
    std::optional<std::string> shop;           // --shop: with --add-counter, or --report
    QString refusal;                           // why, for Refuse
    bool report = false;                       // --report
    std::optional<std::string> exportMembers;  // --export-members
    std::optional<std::string> exportLedger;   // --export-ledger
    bool force = false;                        // --force: an export may replace a file
};

// Reads the program's arguments (the first is the program itself). Needs no application
// object, so --help and --version work without a display.
CommandLine ParseCommandLine(const QStringList& arguments);

// A database action of the command line (InitDatabase, MoveFolder, CheckBooks, AddCounter,
// UpgradeDatabase) as
// the database module takes it.
database::Command DatabaseCommandOf(const CommandLine& command);

// The database a start uses instead of a data folder, and where it was named.
struct DatabaseChoice {
    std::string description;    // host and name, never a password
    bool fromSetting = false;   // the setting file rather than --database
    std::string counterFolder;  // where this counter keeps its own files
};

// What --help prints: the options, and which data folder or database this start would use and
// why.
QString HelpText(const DataFolderChoice& folder,
                 const std::optional<DatabaseChoice>& database = std::nullopt);

// What --version prints.
QString VersionText();

}  // namespace keppora::app
