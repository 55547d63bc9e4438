#include "platform/zip_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "common/temp_folder.h"
#include "common/xlsx_reader.h"
#include "platform/deflate_pieces.h"

namespace keppora {
namespace {

using testing::TempFolder;
using testing::XlsxReader;

// Text that compresses, but not to nothing, numbered so a piece out of order shows.
std::string Lines(int from, int count) {
    std::string text;
    for (int line = from; line < from + count; ++line) {
        text += "<row r=\"" + std::to_string(line) + "\"><v>" +
                std::to_string(line * 7919 % 10007) + "</v></row>\n";
    }
    return text;
}

class ZipWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        descriptor_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor_, 0);
    }
    void TearDown() override { close(descriptor_); }

    TempFolder folder_;
    std::string path_ = folder_.File("archive.zip");
    int descriptor_ = -1;
};

TEST_F(ZipWriterTest, piecesCompressedApart_readBackAsOneStream_inOrder) {
    DeflatePieces pieces;
    std::string whole = "head\n";
    for (int piece = 0; piece < 6; ++piece) {  // more pieces than cores, one of them empty
        const std::string bytes = piece == 3 ? "" : Lines(piece * 40000, 40000);
        whole += bytes;
        pieces.Add(bytes);
    }
    whole += "tail\n";
    const DeflatedStream sheet = pieces.Finish("head\n", "tail\n");
    EXPECT_EQ(sheet.size, whole.size());
    EXPECT_LT(sheet.compressedSize(), whole.size() / 3);

    ZipWriter zip(descriptor_);
    ASSERT_TRUE(zip.Add("xl/worksheets/sheet1.xml", sheet).ok());
    ASSERT_TRUE(zip.Add("empty.xml", DeflatePieces().Finish("", "")).ok());
    ASSERT_TRUE(zip.Add("docProps/app.xml", DeflatePieces().Finish("", "<Types/>")).ok());
    ASSERT_TRUE(zip.Finish().ok());

    const XlsxReader archive(path_);
    ASSERT_TRUE(archive.Intact());  // every entry's CRC and size checked
    EXPECT_EQ(archive.Part("xl/worksheets/sheet1.xml"), whole);
    EXPECT_EQ(archive.Part("empty.xml"), "");
    EXPECT_EQ(archive.Part("docProps/app.xml"), "<Types/>");
}

TEST_F(ZipWriterTest, entryPastTheFormatsFourGigabytes_isRefused_notWritten) {
    DeflatedStream huge = DeflatePieces().Finish("", "x");
    huge.size = std::uint64_t{5} << 30;
    ZipWriter zip(descriptor_);
    const Status added = zip.Add("big.xml", huge);
    ASSERT_FALSE(added.ok());
    EXPECT_NE(added.reason().find("4 GB"), std::string::npos) << added.reason();
    EXPECT_EQ(lseek(descriptor_, 0, SEEK_CUR), 0);
}

}  // namespace
}  // namespace keppora
