// Where the file dialogs of export and import open: in the folder of the last file of
// their own kind, else the home folder (never the program's working folder), and what
// "Files"/"ExcelExport" holds meanwhile.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/profile.h"
#include "test_environment.h"
#include "transfer_fixture.h"

using namespace transfertest;

namespace {

class DialogFoldersTest : public TransferTest {
protected:
    // The folder and name that the next export's dialog proposes (the export is cancelled).
    std::pair<std::string, std::string> NextExportProposal() {
        shownDialogs.clear();
        cancelDialogs = true;
        transfer::ExportEvents(store, Server("10.0.0.1", 2683), Hooks());
        cancelDialogs = false;
        return shownDialogs.empty() ? std::pair<std::string, std::string>()
                                    : std::pair(shownDialogs[0].folder, shownDialogs[0].fileName);
    }
    std::string NextImportFolder() {
        importFolders.clear();
        cancelDialogs = true;
        transfer::ImportEvents(store, Hooks());
        cancelDialogs = false;
        return importFolders.empty() ? std::string() : importFolders[0];
    }
};

} // namespace

TEST_P(DialogFoldersTest, EachKindOpensInItsOwnLastFolderElseTheHomeFolder) {
    const std::string home = testenv::Root();
    EXPECT_EQ(NextExportProposal(), std::pair(home, std::string()));
    EXPECT_EQ(NextImportFolder(), home);

    const std::string exports = testenv::MakeTempDir("exports");
    exportPath = exports + "/aus.txt";
    transfer::ExportEvents(store, Server("10.0.0.1", 2683), Hooks());
    EXPECT_EQ(NextExportProposal(), std::pair(exports, std::string("aus.txt")));
    EXPECT_EQ(NextImportFolder(), home) << "no import yet";

    const std::string imports = testenv::MakeTempDir("imports");
    importPath = imports + "/ein.txt";
    testenv::WriteFile(importPath, "TagID\tRecorded\tDirection\tFilterset\tTor\th\t1\tb\r\n");
    transfer::ImportEvents(store, Hooks());
    EXPECT_EQ(platform::GetProfileString("Files", "ExcelExport", ""), importPath)
        << "still the file last chosen for either";
    EXPECT_EQ(NextImportFolder(), imports);
    EXPECT_EQ(NextExportProposal(), std::pair(exports, std::string("aus.txt")))
        << "not the import's name";

    std::filesystem::remove_all(imports);
    EXPECT_EQ(NextImportFolder(), home) << "a folder that is gone";
}

INSTANTIATE_ON_EACH_DATABASE(DialogFoldersTest);
