// Every dialog of the program, made as the program makes it, for the tests that look at
// all of them (texts that fit, the program icon, screenshots). A new dialog is one line
// in ProgramDialogs().
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testenv {

struct ProgramDialog {
    std::string name; // for messages and screenshot files
    std::function<std::unique_ptr<QWidget>()> make;
    // Brings the shown dialog into the state to look at (a test's result, say); none
    // when it is looked at as it opens.
    std::function<void(QWidget&)> prepare = nullptr;
};

const std::vector<ProgramDialog>& ProgramDialogs();

// Makes and shows every dialog in turn with the desktop's font scaled by fontScale (2:
// as at 200 %), calls look(name, dialog) and closes it again.
void ForEachProgramDialog(double fontScale,
                          const std::function<void(const std::string&, QWidget&)>& look);

} // namespace testenv
