/*
 * Checks how the data folder is chosen and prepared. PickDataFolder prefers a given path, then the
 * program folder if it holds vip.ini, then the user folder. PrepareDataFolder requires a given
 * folder to exist already. It creates the user folder, readable only by its owner, and leaves an
 * existing one as it is.
 */
#include "store/data_folder_choice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/system_helpers.h"
#include "common/temp_run_directory.h"

namespace keppora {
namespace {

namespace fs = std::filesystem;

TEST(PickDataFolderTest, givenFolder_thenProgramFolderWithAMemberFile_thenTheUsersFolder) {
    testing::TempRunDirectory program;
    const std::string user = "/home/shop/.local/share/Keppora";

    // An empty given path counts as none, and the program folder has no vip.ini yet, so the user
    // folder wins.
    const DataFolderChoice withoutMemberFile = PickDataFolder({}, program.path(), user);
    EXPECT_EQ(withoutMemberFile.path, user);
    EXPECT_EQ(withoutMemberFile.source, DataFolderSource::UserFolder);

    // Even an empty vip.ini is enough to choose the program folder.
    program.Put("vip.ini", "");
    const DataFolderChoice copiedShop = PickDataFolder({}, program.path(), user);
    EXPECT_EQ(copiedShop.path, program.path());
    EXPECT_EQ(copiedShop.source, DataFolderSource::ProgramFolder);

    const bool windows = testing::OnWindows();
    const DataFolderChoice given = PickDataFolder(
        windows ? "C:\\srv\\shop\\..\\till\\" : "/srv/shop/../till/", program.path(), user);
    // The given path is normalised lexically: .. removes the component before it, and the trailing
    // separator is kept.
    EXPECT_EQ(given.path, windows ? "C:\\srv\\till\\" : "/srv/till/");
    EXPECT_EQ(given.source, DataFolderSource::Given);

    const DataFolderChoice relative = PickDataFolder("till", program.path(), user);
    EXPECT_EQ(relative.path, (fs::current_path() / "till").string()) << "made absolute";
}

TEST(PrepareDataFolderTest, givenFolder_mustExist) {
    testing::TempRunDirectory dir;
    dir.Put("a file", "");
    EXPECT_TRUE(PrepareDataFolder({dir.path(), DataFolderSource::Given}).ok());
    // A missing path and a path that is a file both fail, each with a reason that contains the
    // path.
    for (const std::string& path : {dir.File("missing"), dir.File("a file")}) {
        const Status status = PrepareDataFolder({path, DataFolderSource::Given});
        EXPECT_FALSE(status.ok()) << path;
        EXPECT_NE(status.reason().find(path), std::string::npos) << status.reason();
    }
    EXPECT_FALSE(fs::exists(FsPath(dir.File("missing")))) << "a given folder is never made";
}

TEST(PrepareDataFolderTest, usersFolder_isMadeForItsOwnerAlone_andLeftAsItIsOnceThere) {
    testing::TempRunDirectory home;
    const std::string folder = home.File(".local/share/Keppora");
    // The folder sits several levels below a fresh directory, so its missing parents must be
    // created as well.
    ASSERT_TRUE(PrepareDataFolder({folder, DataFolderSource::UserFolder}).ok());
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_TRUE(testing::OnlyOwnerMayRead(folder));

    ASSERT_TRUE(testing::SetModeWhereKept(folder, 0750));
    const unsigned mode = testing::ModeOf(folder);
    // After the mode is widened, a second prepare must still succeed, which shows that the mode is
    // set only when the folder is first made.
    EXPECT_TRUE(PrepareDataFolder({folder, DataFolderSource::UserFolder}).ok());
    EXPECT_EQ(testing::ModeOf(folder), mode) << "a shop's own choice is kept";

    home.Put("taken", "");
    // A file standing where the user folder should be is an error; it is not replaced.
    EXPECT_FALSE(PrepareDataFolder({home.File("taken"), DataFolderSource::UserFolder}).ok());
}

}  // namespace
}  // namespace keppora
