// The command ids of the framework and of the program: what menus, accelerators, toolbar
// buttons and the notification icon send, and what the core's hooks name.
#pragma once

namespace res {

// Command ids of the framework and of the program.
namespace cmd {
constexpr unsigned FileNew = 57600;
constexpr unsigned FileOpen = 57601;
constexpr unsigned FileSave = 57603;
constexpr unsigned FileSaveAs = 57604;
constexpr unsigned FileMru1 = 57616;
constexpr unsigned FileMru4 = 57619;
constexpr unsigned AppExit = 57665;
constexpr unsigned AppAbout = 57664;
constexpr unsigned EditClear = 57632;
constexpr unsigned EditCopy = 57634;
constexpr unsigned EditCut = 57635;
constexpr unsigned EditPaste = 57637;
constexpr unsigned EditSelectAll = 57642;
constexpr unsigned EditUndo = 57643;
constexpr unsigned ViewToolbar = 59392;
constexpr unsigned ViewStatusBar = 59393;
constexpr unsigned NewDevice = 32773;
constexpr unsigned Properties = 32774;
constexpr unsigned EnableDisable = 32775;
constexpr unsigned LoginRequired = 32778;
constexpr unsigned LockSelection = 32779;
constexpr unsigned DataSourceBox = 32780;
constexpr unsigned EditDataSource = 32781;
constexpr unsigned Export = 32786;
constexpr unsigned RecordStartStop = 32788;
constexpr unsigned RestoreWindow = 32789;
constexpr unsigned FitColumns = 32790;
constexpr unsigned SwitchFocus = 32791;
constexpr unsigned Statistics = 32793;
constexpr unsigned Browser = 32794;
constexpr unsigned OtherDriver = 32796;
constexpr unsigned Import = 32799;
constexpr unsigned Help = 32801;
} // namespace cmd

} // namespace res
