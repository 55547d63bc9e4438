#include "store/data_folder_choice.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_run_directory.h"

namespace keppora {
namespace {

namespace fs = std::filesystem;

TEST(PickDataFolderTest, givenFolder_thenProgramFolderWithAMemberFile_thenTheUsersFolder) {
    testing::TempRunDirectory program;
    const std::string user = "/home/shop/.local/share/Keppora";

    const DataFolderChoice withoutMemberFile = PickDataFolder({}, program.path(), user);
    EXPECT_EQ(withoutMemberFile.path, user);
    EXPECT_EQ(withoutMemberFile.source, DataFolderSource::UserFolder);

    program.Put("vip.ini", "");
    const DataFolderChoice copiedShop = PickDataFolder({}, program.path(), user);
    EXPECT_EQ(copiedShop.path, program.path());
    EXPECT_EQ(copiedShop.source, DataFolderSource::ProgramFolder);

    const DataFolderChoice given = PickDataFolder("/srv/shop/../till/", program.path(), user);
    EXPECT_EQ(given.path, "/srv/till/");
    EXPECT_EQ(given.source, DataFolderSource::Given);

    const DataFolderChoice relative = PickDataFolder("till", program.path(), user);
    EXPECT_EQ(relative.path, (fs::current_path() / "till").string()) << "made absolute";
}

TEST(PrepareDataFolderTest, givenFolder_mustExist) {
    testing::TempRunDirectory dir;
    dir.Put("a file", "");
    EXPECT_TRUE(PrepareDataFolder({dir.path(), DataFolderSource::Given}).ok());
    for (const std::string& path : {dir.File("missing"), dir.File("a file")}) {
        const Status status = PrepareDataFolder({path, DataFolderSource::Given});
        EXPECT_FALSE(status.ok()) << path;
        EXPECT_NE(status.reason().find(path), std::string::npos) << status.reason();
    }
    EXPECT_FALSE(fs::exists(dir.File("missing"))) << "a given folder is never made";
}

TEST(PrepareDataFolderTest, usersFolder_isMadeForItsOwnerAlone_andLeftAsItIsOnceThere) {
    testing::TempRunDirectory home;
    const std::string folder = home.File(".local/share/Keppora");
    ASSERT_TRUE(PrepareDataFolder({folder, DataFolderSource::UserFolder}).ok());
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    ASSERT_EQ(chmod(folder.c_str(), 0750), 0);
    EXPECT_TRUE(PrepareDataFolder({folder, DataFolderSource::UserFolder}).ok());
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u) << "a shop's own choice is kept";

    home.Put("taken", "");
    EXPECT_FALSE(PrepareDataFolder({home.File("taken"), DataFolderSource::UserFolder}).ok());
}

}  // namespace
}  // namespace keppora
