// The German string table, addressed by the program's string numbers. Texts are UTF-8.
#pragma once

#include <string>

namespace res {

// The text of string id, or an empty string when the table has no such entry.
const std::string& LoadStr(unsigned id);

// True when the table holds id.
bool HasStr(unsigned id);

// Names of the string numbers, beside the command names of res::cmd.
namespace str {
constexpr unsigned DocumentTemplate = 128;
constexpr unsigned TrayTip = 129;
// The tray icon's tooltip once recording has stopped.
constexpr unsigned TrayTipStopped = 1230;
constexpr unsigned ColumnTitles = 192;
constexpr unsigned FilterTabSeparated = 193;
constexpr unsigned FilterAllFiles = 194;
constexpr unsigned SocketStartupFailed = 225;
constexpr unsigned WrongFileFormat = 226;
constexpr unsigned DataSourceMissing = 227;
constexpr unsigned ImportWarning = 240;
constexpr unsigned ExportTitle = 272;
// The name of event class c (1 to 3) is EventClassBase + c.
constexpr unsigned EventClassBase = 287;
constexpr unsigned Yes = 324;
constexpr unsigned PasswordRequired = 325;
constexpr unsigned WrongPassword = 326;
constexpr unsigned ResolvingName = 327;
constexpr unsigned Connecting = 328;
constexpr unsigned EventCounts = 330;
constexpr unsigned Disconnected = 331;
constexpr unsigned DeviceDisabled = 332;
constexpr unsigned DatabaseAccess = 333;
constexpr unsigned StatisticsCounts = 334;
constexpr unsigned OfflineCounts = 335;
constexpr unsigned ConnectionTestRunning = 340;
constexpr unsigned ConnectionTestSucceeded = 341;
constexpr unsigned ConnectionTestFailedWithState = 342;
constexpr unsigned ConnectionTestFailed = 343;
constexpr unsigned ConnectionTestValueRefused = 344;
constexpr unsigned ConnectionTestNoFolder = 345;
constexpr unsigned ExportProgress = 1101;
constexpr unsigned ImportProgress = 1102;
constexpr unsigned ImportLinesSkipped = 1103;
// The import's progress window and how it ended early.
constexpr unsigned ImportProgressTitle = 1110;
constexpr unsigned ImportCancelling = 1111;
constexpr unsigned ImportCancelled = 1112;
constexpr unsigned ImportConnectionLost = 1113;
constexpr unsigned ImportLineRefused = 1114;
// The export's progress window, its cancel, and a target that is no file to write.
constexpr unsigned ExportProgressTitle = 1120;
constexpr unsigned ExportCancelling = 1121;
constexpr unsigned ExportCancelled = 1122;
constexpr unsigned ExportNotAFile = 1123;
constexpr unsigned ExportNotOpened = 1124;
constexpr unsigned DatabaseUnreachable = 360;
constexpr unsigned DatabaseCatchingUp = 361;
constexpr unsigned EventsWaitForRestart = 362;
constexpr unsigned JournalUnwritable = 363;
constexpr unsigned JournalDiskFull = 364;
constexpr unsigned JournalNoPermission = 365;
constexpr unsigned JournalNoFolder = 366;
constexpr unsigned JournalSystemError = 367;
constexpr unsigned DatabaseRefusing = 368;
constexpr unsigned EventRejected = 369;
constexpr unsigned JournalFindings = 370;
constexpr unsigned DatabaseNotAnswering = 371;
constexpr unsigned OverConnectionLimit = 380;
constexpr unsigned RefusedByDatabase = 382;
constexpr unsigned ServerRefusedLog = 383;
constexpr unsigned ConnectionLimitMessage = 381;
constexpr unsigned RecordedElsewhere = 390;
constexpr unsigned RecorderAlreadyRuns = 392;
constexpr unsigned RecorderRecords = 393;
constexpr unsigned RecorderStopped = 394;
constexpr unsigned RecorderNotRunning = 395;
constexpr unsigned RecorderNoRuntimeFolder = 396;
constexpr unsigned NeedsDesktop = 397;
constexpr unsigned RecorderNoStatusSocket = 398;
// veltrana-recorder's service status, its log of database and server changes, its start
// failures, the reload on SIGHUP and the metrics endpoint.
constexpr unsigned RecorderStatusReady = 440;
constexpr unsigned RecorderStatusUnreachable = 441;
constexpr unsigned RecorderStatusHeld = 442;
constexpr unsigned RecorderStatusCatchingUp = 443;
constexpr unsigned RecorderStatusRefusing = 444;
constexpr unsigned RecorderServerConnected = 445;
constexpr unsigned RecorderServerLost = 446;
constexpr unsigned RecorderMoreServerChanges = 447;
constexpr unsigned RecorderConfigurationUnreadable = 448;
constexpr unsigned RecorderConfigurationMalformed = 449;
constexpr unsigned RecorderNoDataSource = 450;
constexpr unsigned RecorderFolderUnwritable = 451;
constexpr unsigned RecorderReloaded = 452;
constexpr unsigned RecorderReloadUnchanged = 453;
constexpr unsigned RecorderReloadRefused = 454;
constexpr unsigned RecorderMetricsServed = 455;
constexpr unsigned RecorderMetricsUnavailable = 456;
constexpr unsigned RecorderMetricsAddressInvalid = 457;
constexpr unsigned RecorderDataSourceNotCreated = 458;
constexpr unsigned RecorderStartFailed = 459;
constexpr unsigned RecorderNoSqliteDriver = 460;
constexpr unsigned RecorderJournalRole = 461;
constexpr unsigned RecorderDatabaseRole = 462;
// What "veltrana --help" prints.
constexpr unsigned DesktopUsage = 1240;
constexpr unsigned SocketInvalidArgument = 512;
constexpr unsigned SocketConnectionRefused = 513;
constexpr unsigned SocketUnknownHost = 514;
constexpr unsigned SocketAddressNotAvailable = 515;
constexpr unsigned SocketTimedOut = 516;
constexpr unsigned SocketConnectionAborted = 517;
// Input that the properties dialog refuses, servers listed twice, help and browser
// without a browser, the login's hints.
constexpr unsigned HostRequired = 1200;
constexpr unsigned PortOutOfRange = 1201;
constexpr unsigned MinutesOutOfRange = 1202;
constexpr unsigned SecondsOutOfRange = 1203;
constexpr unsigned ServerListedTwice = 1204;
constexpr unsigned HelpWithoutBrowser = 1205;
constexpr unsigned HelpMissing = 1206;
constexpr unsigned BrowserMissing = 1207;
constexpr unsigned NoPasswordSupplied = 1208;
constexpr unsigned PasswordsReadableByOthers = 1250;
// The log line of an import into PostgreSQL that cannot use COPY.
constexpr unsigned ImportWithoutCopyLog = 1270;
constexpr unsigned ProgramTitle = 57344;
constexpr unsigned Ready = 57345;
constexpr unsigned IndicatorCaps = 59137;
constexpr unsigned IndicatorNum = 59138;
constexpr unsigned IndicatorScroll = 59139;
} // namespace str

} // namespace res
