// Where the event journal of a recording lives: in the user's data folder,
// $XDG_DATA_HOME/Veltrana/journal/ (normally ~/.local/share/...), one folder per recording,
// that is per data source and configuration: <name>-<key>/, where name is the data
// source's name with every character that does not belong into a file name replaced by
// '_', and key is RecordingKeyFor. Rejected events go beside the journal, into rejected/.
#pragma once

#include <string>

namespace recording {

// The key of the recording of configurationPath (its canonical path; empty for a
// configuration never saved) into dataSourceName: names its journal folder here and its
// row of RecordingProgress in the database.
std::string RecordingKeyFor(const std::string& dataSourceName,
                            const std::string& configurationPath);
std::string JournalFolderFor(const std::string& dataSourceName,
                             const std::string& configurationPath);
// The journal file of the older layout, one per data source: <name>.journal. The first
// recording of that data source takes its events over.
std::string JournalPathFor(const std::string& dataSourceName);

} // namespace recording
