/*
 * Checks ZipWriter with DeflatePieces. Pieces compressed separately must join into one stream that
 * an archive reader inflates in order, with matching CRC and sizes. An entry whose size exceeds
 * the format's 4 GB limit must be refused before any byte reaches the file. The fixture opens a
 * new read-write file for each test and closes it afterwards.
 */
#include "platform/zip_writer.h"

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
        file_ = system_files::Open(
            system_files::kNoFolder, path_,
            {system_files::Access::ReadWrite, system_files::Create::OnlyNew, 0600});
        // A fatal failure in SetUp stops the test before its body runs, so no test writes to
        // kNoFile.
        ASSERT_NE(file_, kNoFile);
    }
    void TearDown() override { system_files::Close(file_); }

    TempFolder folder_;
    // folder_ is declared before path_, so it is constructed first and path_ can name a file
    // inside it.
    std::string path_ = folder_.File("archive.zip");
    FileHandle file_ = kNoFile;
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
    // Finish places the pieces between the head and tail texts. size counts uncompressed bytes, so
    // it must equal whole.size(). The bound on the compressed size shows that real compression
    // took place.
    const DeflatedStream sheet = pieces.Finish("head\n", "tail\n");
    EXPECT_EQ(sheet.size, whole.size());
    EXPECT_LT(sheet.compressedSize(), whole.size() / 3);

    ZipWriter zip(file_);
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
    // Only the recorded size is raised past 4 GB while the stream itself stays tiny, so the
    // refusal can only come from the size field. The file must still be zero bytes long
    // afterwards.
    huge.size = std::uint64_t{5} << 30;
    ZipWriter zip(file_);
    const Status added = zip.Add("big.xml", huge);
    ASSERT_FALSE(added.ok());
    EXPECT_NE(added.reason().find("4 GB"), std::string::npos) << added.reason();
    system_files::Info info;
    ASSERT_TRUE(system_files::InfoOf(file_, info));
    EXPECT_EQ(info.size, 0u);
}

}  // namespace
}  // namespace keppora
