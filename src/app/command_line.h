#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "store/data_folder_choice.h"

namespace keppora::app {

struct CommandLine {
    // ReadOnly: --report and the exports, which only read the data folder and open no window.
    enum class Action { Run, ShowHelp, ShowVersion, Refuse, ReadOnly };
    Action action = Action::Run;
    std::optional<std::string> dataDir;        // --data-dir
    QString refusal;                           // why, for Refuse
    bool report = false;                       // --report
    std::optional<std::string> exportMembers;  // --export-members
    std::optional<std::string> exportLedger;   // --export-ledger
    bool force = false;                        // --force: an export may replace a file
};

// Reads the program's arguments (the first is the program itself). Needs no application
// object, so --help and --version work without a display.
CommandLine ParseCommandLine(const QStringList& arguments);

// What --help prints: the options, and which data folder this start would use and why.
QString HelpText(const DataFolderChoice& folder);

// What --version prints.
QString VersionText();

}  // namespace keppora::app
