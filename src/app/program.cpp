#include "app/program.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>

#include "app/app_setup.h"
#include "app/command_line.h"
#include "app/counter_operations.h"
#include "app/database_module_loader.h"
#include "app/database_setting.h"
#include "app/instance_lock.h"
#include "app/main_window.h"
#include "app/read_only_commands.h"
#include "counter/counter_messages.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/temporary_files.h"
#include "platform/terminal.h"
#include "store/data_folder_choice.h"
#include "store/folder/folder_store.h"

namespace keppora::app {
namespace {

constexpr int kCannotStart = 1;
constexpr int kWrongCommandLine = 2;

void Print(std::FILE* stream, const QString& text) {
    WriteToTerminal(stream, text.toStdString());
}

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (const std::string& argument : ProgramArguments(argc, argv)) {
        arguments << QString::fromStdString(argument);
    }
    return arguments;
}

// ~/.local/share/Keppora on Linux, %LOCALAPPDATA%\Keppora on Windows: the counter's own, never
// carried to another computer with a roaming profile.
std::string UserDataFolder() {
    return QDir::toNativeSeparators(
               QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .toStdString();
}

std::string HomeFolder() {
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::HomeLocation))
        .toStdString();
}

// Tells at the terminal why a command without a window could not run.
int CannotRun(const std::string& reason) {
    Print(stderr, gui::ToQString("keppora：" + reason + "\n"));
    return kCannotStart;
}

// Tells of a failure to start where the person starting the program looks: the terminal and,
// since the desktop menu has none, a message box.
int CannotStart(const std::string& reason) {
    CannotRun(reason);
    gui::MessageBox(reason, MessageKind::Warning, "提示");
    return kCannotStart;
}

int RunDatabaseCommand(const CommandLine& command, const std::string& conninfo) {
    const Result<const database::Module*> module = LoadDatabaseModule();
    if (!module.ok()) {
        return CannotRun(module.reason());
    }
    return (*module)->runCommand(conninfo, DatabaseCommandOf(command));
}

// A counter on a database: several may run at once, so no folder is locked.
int RunOnDatabase(int argc, char* argv[], const CommandLine& command, const std::string& conninfo) {
    const Result<const database::Module*> module = LoadDatabaseModule();
    if (command.action == CommandLine::Action::ReadOnly) {
        if (!module.ok()) {
            return CannotRun(module.reason());
        }
        const std::unique_ptr<Store> store = (*module)->openCommandStore(conninfo);
        return RunReadOnlyCommands(command, *store, store->Describe());
    }
    QApplication application(argc, argv);
    SetUpApplication(application);
    if (!module.ok()) {
        return CannotStart(module.reason());
    }
    // The counter's own files (kept additions, cards seen, the sign-in hash) are its owner's
    // alone: the folder is made readable by its owner only.
    const std::string folder = CounterFolder(SettingFile(), HomeFolder(), UserDataFolder());
    if (Status made = PrepareDataFolder({folder, DataFolderSource::UserFolder}); !made.ok()) {
        return CannotStart(made.reason());
    }
    Result<database::CounterStore> store = (*module)->openCounterStore(conninfo, folder);
    if (!store.ok()) {
        return CannotStart(store.reason());
    }
    MainWindow window(std::move(store->store), TheCounterOperations(), store->offline,
                      MainWindow::Controls::AtSignIn);
    if (!window.StartUp()) {
        return 0;
    }
    return QApplication::exec();
}

}  // namespace

int RunProgram(int argc, char* argv[]) {
    KeepFreedMemoryForReuse();
    PrepareProcess();
    QCoreApplication::setApplicationName(QStringLiteral("Keppora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KEPPORA_VERSION));

    const CommandLine command = ParseCommandLine(ArgumentsOf(argc, argv));
    const DataFolderChoice folder =
        PickDataFolder(command.dataDir, RunDirectory(), UserDataFolder());
    // A database named on the command line, or else in the setting file unless a folder is.
    const std::optional<std::string> database =
        command.database ? command.database
                         : (command.dataDir ? std::nullopt : DatabaseSetting(SettingFile()));
    switch (command.action) {
        case CommandLine::Action::ShowHelp: {
            std::optional<DatabaseChoice> databaseChoice;
            if (database) {
                const Result<const database::Module*> module = LoadDatabaseModule();
                databaseChoice =
                    DatabaseChoice{module.ok() ? (*module)->describe(*database) : module.reason(),
                                   !command.database,
                                   CounterFolder(SettingFile(), HomeFolder(), UserDataFolder())};
            }
            Print(stdout, HelpText(folder, databaseChoice));
            return 0;
        }
        case CommandLine::Action::ShowVersion:
            Print(stdout, VersionText());
            return 0;
        case CommandLine::Action::Refuse:
            Print(
                stderr,
                QStringLiteral("keppora：%1\n用 keppora --help 查看用法。\n").arg(command.refusal));
            return kWrongCommandLine;
        case CommandLine::Action::InitDatabase:
        case CommandLine::Action::MoveFolder:
        case CommandLine::Action::CheckBooks:
        case CommandLine::Action::AddCounter:
        case CommandLine::Action::UpgradeDatabase:
            return RunDatabaseCommand(command, *database);
        case CommandLine::Action::Run:
        case CommandLine::Action::ReadOnly:
            break;
    }
    if (database) {
        return RunOnDatabase(argc, argv, command, *database);
    }
    // A folder named on the command line that is not there is a wrong command line: nothing
    // starts. The user's own folder is made when missing.
    if (folder.source == DataFolderSource::Given) {
        if (Status ready = PrepareDataFolder(folder); !ready.ok()) {
            Print(stderr, gui::ToQString("keppora：" + ready.reason() + "\n"));
            return kWrongCommandLine;
        }
    }
    // The report and the exports only read: no display, no lock, no password, and a user folder
    // that is not there yet is an empty shop, not made for them.
    if (command.action == CommandLine::Action::ReadOnly) {
        FolderStore store(folder.path);
        return RunReadOnlyCommands(command, store, "数据文件夹：" + folder.path);
    }

    QApplication application(argc, argv);
    SetUpApplication(application);
    if (Status ready = PrepareDataFolder(folder); !ready.ok()) {
        return CannotStart(ready.reason());
    }
    // A folder the program may not write in (one under Program Files, say) is refused here,
    // before any change: its files are never written somewhere else instead.
    if (Status writable = CheckFolderWritable(folder.path); !writable.ok()) {
        return CannotStart(writable.reason() +
                           "。Keppora 不会把数据写到别处：请给这个文件夹写入的权限，"
                           "或者用 --data-dir 指定一个可以写入的数据文件夹。");
    }
    const Result<std::unique_ptr<QLockFile>> running = LockDataFolder(folder.path);
    if (!running.ok()) {
        return CannotStart(running.reason());
    }
    // No other copy runs on the folder now: a temporary there is a killed copy's leftover.
    RemoveLeftoverTemporaries(folder.path);

    auto store = std::make_unique<FolderStore>(folder.path);
    // A sale that a crash interrupted is finished before the counter opens.
    if (Status recovered = store->Recover(); !recovered.ok()) {
        gui::MessageBox(recovered.reason(), MessageKind::Error, kErrorTitle);
    }
    MainWindow window(std::move(store), TheCounterOperations(), nullptr,
                      MainWindow::Controls::AtSignIn);
    if (!window.StartUp()) {
        return 0;  // the dialog was closed: end at once, showing and writing nothing
    }
    return QApplication::exec();  // until MainWindow is closed
}

}  // namespace keppora::app
