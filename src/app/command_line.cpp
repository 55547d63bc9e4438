#include "app/command_line.h"

#include <QCommandLineParser>

#include "platform/gui/qt_text.h"

namespace keppora::app {
namespace {

const QString kDataDir = QStringLiteral("data-dir");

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

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The descriptions are not given here: HelpText says everything in Chinese.
    const QCommandLineOption dataDir(kDataDir, QString(), QStringLiteral("folder"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({dataDir, help, version});

    CommandLine command;
    const auto refuse = [&command](const QString& why) {
        command.action = CommandLine::Action::Refuse;
        command.refusal = why;
        return command;
    };
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            return refuse(QStringLiteral("不认识的选项：") +
                          (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        }
        if (parser.errorText().contains(kDataDir)) {
            return refuse(QStringLiteral("选项 --data-dir 后面要写一个文件夹"));
        }
        return refuse(QStringLiteral("命令行有误：") + parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return refuse(QStringLiteral("多余的参数：") + parser.positionalArguments().first());
    }
    if (parser.isSet(help)) {
        command.action = CommandLine::Action::ShowHelp;
    } else if (parser.isSet(version)) {
        command.action = CommandLine::Action::ShowVersion;
    }
    if (parser.isSet(dataDir)) {
        const QString folder = parser.value(dataDir);
        if (folder.isEmpty()) {
            return refuse(QStringLiteral("选项 --data-dir 后面要写一个文件夹"));
        }
        command.dataDir = folder.toStdString();
    }
    return command;
}

QString HelpText(const DataFolderChoice& folder) {
    return QStringLiteral(
               "用法：keppora [选项]\n"
               "\n"
               "Keppora：收银台的会员积分卡程序。查会员、加积分、兑换礼品、办理新会员。\n"
               "\n"
               "选项：\n"
               "  --data-dir <文件夹>  使用这个文件夹里的会员文件（vip.ini）、每张卡的备注文件\n"
               "                       和账目（账目明细.txt）\n"
               "  -h, --help           显示这段说明\n"
               "  -v, --version        显示版本号\n"
               "\n"
               "数据文件夹：\n"
               "  这次使用：%1\n"
               "            （%2）\n"
               "  选择的顺序：--data-dir 指定的文件夹；否则程序所在的文件夹，如果里面有\n"
               "  vip.ini；否则你自己的数据文件夹 ~/.local/share/Keppora。\n"
               "  要用别的文件夹，请用 --data-dir 指定。\n")
        .arg(gui::ToQString(folder.path), WhyThisFolder(folder.source));
}

QString VersionText() {
    return QStringLiteral("Keppora %1\n").arg(QStringLiteral(KEPPORA_VERSION));
}

}  // namespace keppora::app
