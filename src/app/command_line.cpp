/*
 * Turns the program's arguments into a CommandLine, or into a refusal with a Chinese reason.
 * ParseCommandLine declares every option on a QCommandLineParser, then checks them in a fixed
 * order and returns at the first conflict. The first option that sets a mode keeps it, since later
 * ones change the action only while it is still Run. DatabaseCommandOf maps the database modes
 * onto database::Command, and HelpText and VersionText give the texts shown for -h and -v.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <utility>

#include "platform/gui/qt_text.h"

namespace keppora::app {
namespace {

// Kept as constants because each name both declares its option and is searched for in the parser's
// error text below.
const QString kDataDir = QStringLiteral("data-dir");
const QString kDatabase = QStringLiteral("database");
const QString kExportMembers = QStringLiteral("export-members");
const QString kExportLedger = QStringLiteral("export-ledger");

// Every enumerator returns; the empty string after the switch covers a value outside them.
QString WhyThisFolder(DataFolderSource source) {
    switch (source) {
        case DataFolderSource::Given:
            return QStringLiteral("由 --data-dir 指定");
        case DataFolderSource::ProgramFolder:
            return QStringLiteral("程序所在的文件夹，里面有 vip.ini");
        case DataFolderSource::UserFolder:
            return QStringLiteral("你自己的数据文件夹，第一次启动时创建");
    }
    return {};
}

// Shared by the parse failure for a missing value and the check for an empty one.
const QString kNeedsConninfo =
    QStringLiteral("选项 --database 后面要写数据库的连接，例如 service=shop");

QString NeedsFile(const QString& option) {
    return QStringLiteral("选项 --%1 后面要写一个文件名").arg(option);
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Single-dash words are read as long options, so -help means --help rather than the letters -h
    // -e -l -p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The descriptions are not given here: HelpText says everything in Chinese.
    const QCommandLineOption dataDir(kDataDir, QString(), QStringLiteral("folder"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption report(QStringLiteral("report"));
    const QCommandLineOption exportMembers(kExportMembers, QString(), QStringLiteral("file"));
    const QCommandLineOption exportLedger(kExportLedger, QString(), QStringLiteral("file"));
    const QCommandLineOption force(QStringLiteral("force"));
    const QCommandLineOption database(kDatabase, QString(), QStringLiteral("conninfo"));
    const QCommandLineOption init(QStringLiteral("init"));
    const QCommandLineOption importFolder(QStringLiteral("import-folder"), QString(),
                                          QStringLiteral("folder"));
    const QCommandLineOption exportFolder(QStringLiteral("export-folder"), QString(),
                                          QStringLiteral("folder"));
    const QCommandLineOption check(QStringLiteral("check"));
    const QCommandLineOption upgrade(QStringLiteral("upgrade"));
    const QCommandLineOption addCounter(QStringLiteral("add-counter"), QString(),
                                        QStringLiteral("role"));
    const QCommandLineOption shop(QStringLiteral("shop"), QString(), QStringLiteral("name"));
    parser.addOptions({dataDir, help, version, report, exportMembers, exportLedger, force, database,
                       init, importFolder, exportFolder, check, upgrade, addCounter, shop});

    CommandLine command;
    // Sets the refusal on command and returns a copy of it; each caller returns that at once, so
    // parsing stops at the first problem found.
    const auto refuse = [&command](const QString& why) {
        command.action = CommandLine::Action::Refuse;
        command.refusal = why;
        return command;
    };
    // Parsing fails on an unknown option or an option missing its value; the first unknown name is
    // reported before any other error.
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            // A one-letter name gets one dash and longer names two, so -x and -foo come back as -x
            // and --foo.
            return refuse(QStringLiteral("不认识的选项：") +
                          (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        }
        // Which option lacked its value is told by finding its name in the parser's error text; a
        // failure naming none of them falls through to the raw text.
        if (parser.errorText().contains(kDataDir)) {
            return refuse(QStringLiteral("选项 --data-dir 后面要写一个文件夹"));
        }
        if (parser.errorText().contains(kDatabase)) {
            return refuse(kNeedsConninfo);
        }
        for (const QString& name : {kExportMembers, kExportLedger}) {
            if (parser.errorText().contains(name)) {
                return refuse(NeedsFile(name));
            }
        }
        return refuse(QStringLiteral("命令行有误：") + parser.errorText());
    }
    // Only the first stray argument is named.
    if (!parser.positionalArguments().isEmpty()) {
        return refuse(QStringLiteral("多余的参数：") + parser.positionalArguments().first());
    }
    // Help wins over version. Both are set before any mode option, and the mode options below
    // change the action only while it is Run, so -h --check still shows help, though the checks
    // below can still refuse it.
    if (parser.isSet(help)) {
        command.action = CommandLine::Action::ShowHelp;
    } else if (parser.isSet(version)) {
        command.action = CommandLine::Action::ShowVersion;
    }
    if (parser.isSet(dataDir)) {
        const QString folder = parser.value(dataDir);
        // An explicit empty value, as in --data-dir=, passes the parser and is refused here.
        if (folder.isEmpty()) {
            return refuse(QStringLiteral("选项 --data-dir 后面要写一个文件夹"));
        }
        command.dataDir = folder.toStdString();
    }
    if (parser.isSet(database)) {
        const QString conninfo = parser.value(database);
        if (conninfo.isEmpty()) {
            return refuse(kNeedsConninfo);
        }
        // --data-dir was read just above, so the two are found together here whichever came first
        // among the arguments.
        if (command.dataDir) {
            return refuse(QStringLiteral("--data-dir 和 --database 只能用一个"));
        }
        command.database = conninfo.toStdString();
    }
    if (parser.isSet(init)) {
        if (!command.database) {
            return refuse(QStringLiteral("选项 --init 只和 --database 一起用"));
        }
        if (command.action == CommandLine::Action::Run) {
            command.action = CommandLine::Action::InitDatabase;
        }
    }
    // The two folder options share one check loop; each needs a non-empty folder and --database,
    // and either one sets MoveFolder.
    const std::pair<const QCommandLineOption*, std::optional<std::string>*> moves[] = {
        {&importFolder, &command.importFolder}, {&exportFolder, &command.exportFolder}};
    for (const auto& [option, folder] : moves) {
        if (!parser.isSet(*option)) {
            continue;
        }
        const QString name = option->names().first();
        const QString value = parser.value(*option);
        if (value.isEmpty()) {
            return refuse(QStringLiteral("选项 --%1 后面要写一个文件夹").arg(name));
        }
        if (!command.database) {
            return refuse(QStringLiteral("选项 --%1 只和 --database 一起用").arg(name));
        }
        *folder = value.toStdString();
        if (command.action == CommandLine::Action::Run) {
            command.action = CommandLine::Action::MoveFolder;
        }
    }
    // Giving both is refused after the loop, once both values are known.
    if (command.importFolder && command.exportFolder) {
        return refuse(QStringLiteral("--import-folder 和 --export-folder 一次只能用一个"));
    }
    // Gives the same wording the folder options use when --database is missing.
    const auto databaseOnly = [&](const QString& name) {
        return refuse(QStringLiteral("选项 --%1 只和 --database 一起用").arg(name));
    };
    // --check and --upgrade, like --init, need --database and set their mode only if none is set
    // yet; with --init also given, the action stays InitDatabase.
    if (parser.isSet(check)) {
        if (!command.database) {
            return databaseOnly(QStringLiteral("check"));
        }
        if (command.action == CommandLine::Action::Run) {
            command.action = CommandLine::Action::CheckBooks;
        }
    }
    if (parser.isSet(upgrade)) {
        if (!command.database) {
            return databaseOnly(QStringLiteral("upgrade"));
        }
        if (command.action == CommandLine::Action::Run) {
            command.action = CommandLine::Action::UpgradeDatabase;
        }
    }
    // --shop is stored before --add-counter is checked, so that check sees it whatever order the
    // arguments came in.
    if (parser.isSet(shop)) {
        if (parser.value(shop).isEmpty()) {
            return refuse(QStringLiteral("选项 --shop 后面要写门店的名字"));
        }
        if (!command.database) {
            return databaseOnly(QStringLiteral("shop"));
        }
        command.shop = parser.value(shop).toStdString();
    }
    // --add-counter needs a role, --database and --shop; the role goes into the command as given.
    if (parser.isSet(addCounter)) {
        if (parser.value(addCounter).isEmpty()) {
            return refuse(QStringLiteral("选项 --add-counter 后面要写收银台登录数据库用的角色"));
        }
        if (!command.database) {
            return databaseOnly(QStringLiteral("add-counter"));
        }
        if (!command.shop) {
            return refuse(QStringLiteral("选项 --add-counter 要和 --shop <门店> 一起用"));
        }
        command.addCounter = parser.value(addCounter).toStdString();
        if (command.action == CommandLine::Action::Run) {
            command.action = CommandLine::Action::AddCounter;
        }
    }
    // Unlike the folder options, exports need no --database.
    const std::pair<const QCommandLineOption*, std::optional<std::string>*> exports[] = {
        {&exportMembers, &command.exportMembers}, {&exportLedger, &command.exportLedger}};
    for (const auto& [option, file] : exports) {
        if (parser.isSet(*option)) {
            const QString value = parser.value(*option);
            if (value.isEmpty()) {
                return refuse(NeedsFile(option->names().first()));
            }
            *file = value.toStdString();
        }
    }
    command.report = parser.isSet(report);
    command.force = parser.isSet(force);
    const bool exporting = command.exportMembers || command.exportLedger;
    // --force only means something with an export, so alone it is refused.
    if (command.force && !exporting) {
        return refuse(
            QStringLiteral("选项 --force 只和 --export-members 或 --export-ledger 一起用"));
    }
    // Report and exports make a run read-only only when no other mode was chosen: --database x
    // --check --report stays CheckBooks.
    if (command.action == CommandLine::Action::Run && (command.report || exporting)) {
        command.action = CommandLine::Action::ReadOnly;
    }
    // Checked last, when --report and --add-counter are both known.
    if (command.shop && !command.addCounter && !command.report) {
        return refuse(QStringLiteral("选项 --shop 只和 --report 或 --add-counter 一起用"));
    }
    return command;
}

// MoveFolder takes the import folder if set, else the export folder, which the earlier refusal of
// both makes unambiguous. Every other action, Run and InitDatabase included, becomes Init.
database::Command DatabaseCommandOf(const CommandLine& command) {
    using Action = database::Command::Action;
    database::Command action;
    switch (command.action) {
        case CommandLine::Action::MoveFolder:
            action.action = command.importFolder ? Action::ImportFolder : Action::ExportFolder;
            action.folder = command.importFolder ? *command.importFolder : *command.exportFolder;
            break;
        case CommandLine::Action::CheckBooks:
            action.action = Action::CheckBooks;
            break;
        case CommandLine::Action::AddCounter:
            action.action = Action::AddCounter;
            action.counter = *command.addCounter;
            action.shop = *command.shop;
            break;
        case CommandLine::Action::UpgradeDatabase:
            action.action = Action::Upgrade;
            break;
        default:
            action.action = Action::Init;
            break;
    }
    return action;
}

// With a database, the in-use part names its description, where the choice came from, and the
// local folder for points recorded while the database cannot be reached. Otherwise it names the
// data folder and why it was chosen.
QString HelpText(const DataFolderChoice& folder, const std::optional<DatabaseChoice>& database) {
    const QString inUse =
        database ? QStringLiteral(
                       "这次使用：%1\n"
                       "            （%2）\n"
                       "  连不上数据库时记下的积分放在本机的文件夹：%3\n")
                       .arg(gui::ToQString(database->description),
                            database->fromSetting
                                ? QStringLiteral("由设置文件 ~/.config/Keppora/keppora.conf 指定")
                                : QStringLiteral("由 --database 指定"),
                            gui::ToQString(database->counterFolder))
                 : QStringLiteral(
                       "这次使用：%1\n"
                       "            （%2）\n")
                       .arg(gui::ToQString(folder.path), WhyThisFolder(folder.source));
    // inUse ends in its own newline, so it fills %1 with no line break needed after it.
    return QStringLiteral(
               "用法：keppora [选项]\n"
               "\n"
               "Keppora：收银台的会员积分卡程序。查会员、加积分、兑换礼品、办理新会员。\n"
               "\n"
               "选项：\n"
               "  --data-dir <文件夹>  使用这个文件夹里的会员文件（vip.ini）、每张卡的备注文件\n"
               "                       和账目（账目明细.txt）\n"
               "  --report             显示统计：会员人数、未兑换的积分合计、积分最多的十位会员、\n"
               "                       最近 30 天每天加的积分\n"
               "  --export-members <文件>\n"
               "                       把会员（卡号、姓名、手机、积分）导出为电子表格：文件名\n"
               "                       以 .xlsx 结尾时是 Excel 工作簿，否则是 CSV 文件\n"
               "  --export-ledger <文件>\n"
               "                       把账目（日期、时间、积分）导出为电子表格，格式同上\n"
               "  --force              导出时覆盖已有的文件；没有这个选项，已有的文件不会被覆盖\n"
               "  --database <连接>    使用 PostgreSQL 数据库，而不是数据文件夹：连接是 libpq 的\n"
               "                       连接字符串或 URI，例如 service=shop 或\n"
               "                       postgresql://counter@服务器/shop；密码不写在这里，由\n"
               "                       ~/.pgpass 或 pg_service.conf 提供\n"
               "  --init               在空的数据库里建立 Keppora 的表（和 --database 一起用）\n"
               "  --import-folder <文件夹>\n"
               "                       把数据文件夹里的会员、管理密码、备注和账目导入空的数据库\n"
               "                       （和 --database 一起用）；有不能原样导入的内容时，\n"
               "                       什么也不导入\n"
               "  --export-folder <文件夹>\n"
               "                       把数据库里的会员、备注和账目写成数据文件夹的文件（和\n"
               "                       --database 一起用）；管理密码不导出，第一次打开时重新设置\n"
               "  --check              核对账目：列出积分不等于它的记录之和的卡，有这样的卡、\n"
               "                       或者数据库的权限设置不安全时，退出码是 1（和 --database\n"
               "                       一起用）\n"
               "  --upgrade            把数据库里较早的表结构升级到这个版本（和 --database\n"
               "                       一起用，由数据库的所有者运行；收银台不会自己升级）\n"
               "  --add-counter <角色> --shop <门店>\n"
               "                       登记收银台（它登录数据库用的角色）属于哪个门店（和\n"
               "                       --database 一起用，由数据库的所有者运行）\n"
               "  --shop <门店>        和 --report 一起用：只统计这个门店\n"
               "  -h, --help           显示这段说明\n"
               "  -v, --version        显示版本号\n"
               "\n"
               "--report 和导出只读取数据文件夹里的文件，不打开窗口，也不需要管理密码。\n"
               "\n"
               "数据：\n"
               "  %1"
               "  选择的顺序：--data-dir 指定的文件夹；--database 指定的数据库；否则设置文件\n"
               "  ~/.config/Keppora/keppora.conf 里 database=<连接> 一行指定的数据库；否则程序\n"
               "  所在的文件夹，如果里面有 vip.ini；否则你自己的数据文件夹\n"
               "  ~/.local/share/Keppora。\n"
               "  要用别的文件夹，请用 --data-dir 指定。\n"
               "  用数据库时，收银台自己的文件（连不上数据库时记下的积分等）放在\n"
               "  ~/.local/share/Keppora，或者设置文件里 data-dir=<文件夹> 一行指定的文件夹。\n")
        .arg(inUse);
}

// KEPPORA_VERSION must expand to a string literal, since QStringLiteral only takes literals.
QString VersionText() {
    return QStringLiteral("Keppora %1\n").arg(QStringLiteral(KEPPORA_VERSION));
}

}  // namespace keppora::app
