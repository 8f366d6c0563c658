// The command line: an optional record switch (/R, -R, any case) and an optional
// configuration file, in any order.
#pragma once

#include <string>
#include <vector>

class COstrelCommandLineInfo {
public:
    // Called once per parameter: param without its leading slash or hyphen when flag is
    // true. Sets recordSwitch for the switch R, and takes the first non-switch
    // parameter as the file to open.
    virtual void ParseParam(const std::string& param, bool flag, bool last);
    virtual ~COstrelCommandLineInfo() = default;

    // Splits the arguments (without the program name) into switches and parameters and
    // calls ParseParam for each. A parameter beginning with "/" is a switch unless it
    // contains a further "/", so that absolute paths open as files.
    void ParseCommandLine(const std::vector<std::string>& args);

    // True when one of the arguments asks for the usage text (--help, -h, -?, /?).
    static bool WantsHelp(const std::vector<std::string>& args);
    // The usage text that --help prints, in German as every message of the program.
    static const std::string& Usage();

    int recordSwitch = 0;
    std::string fileName;
};
