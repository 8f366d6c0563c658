// The lines of an import file: line ends of every kind, lines across the reader's chunks,
// an overlong line cut to its beginning, and nothing read past the size at the open.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_environment.h"
#include "transfer/import_line_reader.h"

namespace {

using transfer::CImportLineReader;

std::vector<std::string> Lines(const std::string& path) {
    CImportLineReader reader;
    EXPECT_EQ(reader.Open(path), platform::RegularFileRead::Read);
    std::vector<std::string> lines;
    for (std::string line; reader.ReadLine(line);) {
        lines.push_back(line);
    }
    EXPECT_FALSE(reader.Failed());
    return lines;
}

TEST(ImportLineReader, ReadsEveryLineWhateverItsEndAndLength) {
    const std::string path = testenv::MakeTempDir("lines") + "/import.txt";
    const std::string across(64 * 1024 - 3, 'a'); // its LF falls into the next chunk
    const std::string overlong(CImportLineReader::kMaxLineLength + 100, 'b');
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"CR LF, LF and no end", "x\r\ny\nz", {"x", "y", "z"}},
        {"blank lines", "\n\r\n", {"", ""}},
        {"across chunks", across + "\r\n" + across + "\nend\n", {across, across, "end"}},
        {"overlong",
         overlong + "\nnext\n",
         {overlong.substr(0, CImportLineReader::kMaxLineLength), "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testenv::WriteFile(path, c.file));
        EXPECT_EQ(Lines(path), c.lines);
    }
}

TEST(ImportLineReader, StopsAtTheSizeTheFileHadWhenOpened) {
    const std::string path = testenv::MakeTempDir("growing") + "/import.txt";
    ASSERT_TRUE(testenv::WriteFile(path, "one\ntwo\n"));
    CImportLineReader reader;
    ASSERT_EQ(reader.Open(path), platform::RegularFileRead::Read);
    std::ofstream(path, std::ios::app) << "three\n";
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "two");
    EXPECT_FALSE(reader.ReadLine(line));
}

} // namespace
