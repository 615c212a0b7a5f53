/*
 * Tests the settings table, console and alternate-file output, the console cursor and the system
 * queries, with each test watching raised errors through test::ErrorCapture. Set(n) returns the
 * old value and also stores a new one when one is given. The output tests name an alternate file,
 * switch it on, write with QOut and QQOut, and set an empty name before reading the file back.
 * setConsoleSink routes console text into the global console string, and each test that sets a
 * sink puts nullptr back at its end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/output.h"
#include "core/settings.h"
#include "core/system.h"
#include "support/error_capture.h"

namespace xb {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so CR LF pairs and converted letters compare byte for byte.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Only the alternate-file test clears this, so text from other tests accumulates here.
std::string console;
void captureConsole(std::string_view t) { console += t; }

// Set with one argument only reads: insert starts off, turning it on returns the old false, and
// "OFF" returns the old true, so the switch takes true, "ON" and "OFF" in any case.
TEST(SetTest, ReturnsTheOldValueAndTakesOnOff) {
  test::ErrorCapture errors;
  EXPECT_FALSE(Set(set::kInsert).logical());
  EXPECT_FALSE(Set(set::kInsert, true).logical());
  EXPECT_TRUE(Set(set::kInsert, "OFF").logical());
  EXPECT_FALSE(Set(set::kInsert).logical());
  Set(set::kInsert, "on");
  EXPECT_TRUE(setFlag(set::kInsert));
  // The expected old value is the date format's starting text, which this line assumes is still in
  // place.
  EXPECT_EQ(Set(set::kDateFormat, "dd.mm.yyyy").str(), "mm/dd/yy");
  EXPECT_EQ(setText(set::kDateFormat), "dd.mm.yyyy");
  EXPECT_TRUE(errors.errors.empty());
}

// Reading each of these numbers must raise nothing; a number with no setting raises, as the next
// test shows.
TEST(SetTest, EveryNumberTheToolkitUsesExists) {
  test::ErrorCapture errors;
  for (int n : {4, 8, 17, 18, 19, 21, 23, 29, 40, 41}) {
    Set(n);
    EXPECT_TRUE(errors.errors.empty()) << n;
  }
}

TEST(SetTest, UnknownNumbersAndWrongValuesRaiseErrorsNamingThem) {
  // The handler answers every error with false, so each refused call adds exactly one error.
  test::ErrorCapture errors([](const ErrorRef&) { return Value(false); });
  Set(999);
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_EQ(errors.last().genCode, gen::kUnknownSetting);
  EXPECT_NE(errors.last().description.find("999"), std::string::npos);
  Set(set::kInsert, 5);  // not a switch value: the setting stays as it was
  EXPECT_EQ(errors.errors.size(), 2u);
  EXPECT_FALSE(setFlag(set::kInsert));
  // NIL is not a text, so this raises the third error and the date format keeps its earlier value.
  Set(set::kDateFormat, Value());
  EXPECT_EQ(errors.errors.size(), 3u);
  EXPECT_EQ(setText(set::kDateFormat), "mm/dd/yy");
}

TEST(OutputTest, AlternateFileGetsCp850WithCrLfAndAppendsWhenAdditive) {
  test::ErrorCapture errors;
  fs::path file = fs::temp_directory_path() / ("xb-alt-" + std::to_string(::getpid()) + ".txt");
  console.clear();
  setConsoleSink(captureConsole);
  Set(set::kAltFile, file.string());
  Set(set::kAlternate, true);
  // QOut starts with CR LF and puts one blank between items; the number is right-aligned in a
  // width of 10 and the logical prints as .T., so "e" is followed by a blank, eight pad blanks and
  // "12".
  QOut({cp("Grüße"), 12, true});
  // QQOut adds no line break, so "!" follows directly.
  QQOut({"!"});
  Set(set::kAlternate, false);
  // With the alternate switch off, this line reaches only the console.
  QOut({"console only"});
  // An empty name closes the file, and only then is it read.
  Set(set::kAltFile, "");
  EXPECT_EQ(readFile(file), "\r\nGr\x81\xE1" "e         12 .T.!");
  Set(set::kAltFile, file.string(), true);  // additive: appended
  Set(set::kAlternate, true);
  QOut({"more"});
  Set(set::kAltFile, "");
  EXPECT_EQ(readFile(file), "\r\nGr\x81\xE1" "e         12 .T.!\r\nmore");
  // The console is off and the file is closed, so "hidden" goes nowhere and is missing from the
  // console string.
  Set(set::kConsole, false);
  QOut({"hidden"});
  setConsoleSink(nullptr);
  // The console received every line written while it was on, with the same bytes as the file.
  EXPECT_EQ(console, "\r\nGr\x81\xE1" "e         12 .T.!\r\nconsole only\r\nmore");
  fs::remove(file);
  EXPECT_TRUE(errors.errors.empty());
}

// The error log's way with setting 19: save it, write another file, restore it. The file
// in use before keeps its lines and goes on after them; the log is rewritten each time.
TEST(OutputTest, RestoringTheAlternateFileContinuesIt) {
  test::ErrorCapture errors;
  fs::path dir = fs::temp_directory_path() / ("xb-restore-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string mine = (dir / "mine.txt").string(), log = (dir / "log.txt").string();
  {
    std::ofstream(mine) << "from an earlier run";
  }
  setConsoleSink(captureConsole);
  Set(set::kAltFile, mine);  // new in this run: started anew
  Set(set::kAlternate, true);
  QOut({"one"});
  for (const char* entry : {"first log", "second log"}) {
    // One-argument Set reads the current file and switch without changing them, which is what lets
    // them be put back afterwards.
    Value savedFile = Set(set::kAltFile), savedSwitch = Set(set::kAlternate);
    // False for additive: the log starts empty on each pass, so only the second entry remains.
    Set(set::kAltFile, log, false);
    Set(set::kAlternate, "ON");
    QOut({entry});
    Set(set::kAltFile, "");
    Set(set::kAlternate, "OFF");
    Set(set::kAltFile, savedFile);
    Set(set::kAlternate, savedSwitch);
    QOut({"after", entry});
  }
  Set(set::kAltFile, "");
  setConsoleSink(nullptr);
  // The text from an earlier run is gone because the first Set started the file anew, and both
  // "after" lines follow "one".
  EXPECT_EQ(readFile(mine), "\r\none\r\nafter first log\r\nafter second log");
  EXPECT_EQ(readFile(log), "\r\nsecond log");
  EXPECT_TRUE(errors.errors.empty());
  fs::remove_all(dir);
}

// 2000 lines to a full device: every failed write reaches the error block with the
// system's code, and a retry writes the line again.
TEST(OutputTest, WritesToAFullDeviceRaiseErrors) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  test::ErrorCapture errors;
  // With the console off, the lines go only to the device.
  Set(set::kConsole, false);
  Set(set::kAltFile, "/dev/full");
  Set(set::kAlternate, true);
  for (int i = 0; i < 2000; ++i) QOut({"line", i});
  QQOut({"tail"});
  // 2000 QOut calls and one QQOut give one error per call, so the default answer retries no write.
  ASSERT_EQ(errors.errors.size(), 2001u);
  for (const auto& e : errors.errors) {
    EXPECT_EQ(e->genCode, gen::kWrite);
    EXPECT_EQ(e->osCode, oscode::kDiskFull);
    EXPECT_EQ(e->fileName, "/dev/full");
    EXPECT_EQ(e->subSystem, "TERM");
    EXPECT_TRUE(e->canRetry);
  }
  EXPECT_EQ(errors.errors.front()->operation, "QOUT");
  EXPECT_EQ(errors.last().operation, "QQOUT");

  // Retry until the third attempt, then give up: three errors for one line, tries counted.
  errors.errors.clear();
  // The first raise has tries 0 and retries, the second has 1 and retries, and the third has 2 and
  // answers false, which gives three records.
  errors.answerWith([](const ErrorRef& e) { return Value(e->tries < 2); });
  QOut({"again"});
  ASSERT_EQ(errors.errors.size(), 3u);
  EXPECT_EQ(errors.errors[0], errors.errors[2]);  // the same error, raised again
  EXPECT_EQ(errors.last().tries, 2);
}

// A file in a missing or read-only directory is refused with the system's code; the file
// in use stays open and keeps getting the output.
TEST(OutputTest, AnOutputFileThatCannotBeOpenedLeavesTheOldOne) {
  fs::path dir = fs::temp_directory_path() / ("xb-refuse-" + std::to_string(::getpid()));
  fs::create_directories(dir / "ro");
  // The owner may list and enter the directory but not create files in it.
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  // Where writing succeeds despite the modes, the access-denied case is skipped and the file gets
  // one "+" fewer.
  const bool rootIgnoresModes = ::access((dir / "ro").c_str(), W_OK) == 0;
  test::ErrorCapture errors;
  setConsoleSink(captureConsole);
  const std::string mine = (dir / "mine.txt").string();
  Set(set::kAltFile, mine);
  Set(set::kAlternate, true);
  QOut({"kept"});
  struct Case {
    std::string file;
    int osCode;
  } cases[] = {{(dir / "missing" / "x.txt").string(), oscode::kPathNotFound},
               {(dir / "ro" / "x.txt").string(), oscode::kAccessDenied}};
  for (auto& c : cases) {
    if (c.osCode == oscode::kAccessDenied && rootIgnoresModes) continue;
    errors.errors.clear();
    // Set returns the old name even when the new one is refused.
    EXPECT_EQ(Set(set::kAltFile, c.file).str(), mine);
    ASSERT_EQ(errors.errors.size(), 1u) << c.file;
    EXPECT_EQ(errors.last().osCode, c.osCode) << c.file;
    EXPECT_EQ(errors.last().fileName, c.file);
    EXPECT_EQ(Set(set::kAltFile).str(), mine);
    // A "+" per case shows that output still reaches mine after the refusal.
    QQOut({"+"});
  }
  Set(set::kAltFile, "");
  setConsoleSink(nullptr);
  EXPECT_EQ(readFile(mine), rootIgnoresModes ? "\r\nkept+" : "\r\nkept++");
  fs::permissions(dir / "ro", fs::perms::owner_all);
  fs::remove_all(dir);
}

// The console cursor follows what QOut and QQOut write; SetPos moves it.
TEST(OutputTest, RowAndColFollowTheConsoleAndSetPosMovesThem) {
  test::ErrorCapture errors;
  setConsoleSink(captureConsole);
  SetPos(0, 0);
  QOut({"ab"});
  // QOut's leading CR LF moves to row 1, column 0, and "ab" then brings the column to 2.
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Col(), 2);
  QQOut({"cde", 1});
  EXPECT_EQ(Col(), 5 + 1 + 10);  // a blank and the number in its width of 10
  SetPos(3, 7);
  EXPECT_EQ(Row(), 3);
  EXPECT_EQ(Col(), 7);
  Set(set::kConsole, false);
  QOut({"file only"});
  EXPECT_EQ(Row(), 3) << "output that does not reach the console leaves the cursor";
  // A negative row, a text row and a NIL column are each refused with an error and leave the
  // cursor at 3, 7.
  for (auto [r, c] : {std::pair{Value(-1), Value(0)}, std::pair{Value("x"), Value(1)}, std::pair{Value(1), Value()}}) {
    SetPos(r, c);
    EXPECT_EQ(Row(), 3);
    EXPECT_EQ(Col(), 7);
  }
  EXPECT_EQ(errors.errors.size(), 3u);
  setConsoleSink(nullptr);
}

TEST(SystemTest, NamedVariablesAndDosErrorMessages) {
  // Errors are answered with "none", which becomes the result of the failing MemVarGet.
  test::ErrorCapture errors([](const ErrorRef&) { return Value("none"); });
  // Variable names match without case, so oCB, OCB and ocb are one variable.
  MemVarPut("oCB", 5);
  EXPECT_TRUE(MemVarExists("OCB"));
  EXPECT_EQ(MemVarGet("ocb").num(), 5);
  MemVarRelease("oCB");
  EXPECT_EQ(MemVarGet("oCB").str(), "none");
  EXPECT_EQ(errors.last().genCode, gen::kNoMember);
  EXPECT_NE(errors.last().description.find("oCB"), std::string::npos);
  EXPECT_EQ(DosErrorMessage(32), cp("Die Datei wird von einem anderen Prozess verwendet"));
  EXPECT_EQ(osCodeOfErrno(ENOENT), 2);
  EXPECT_EQ(osCodeOfErrno(ENOSPC), 112);
  // Only the bits above the low byte are compared, so the low byte may be anything.
  EXPECT_GE(runtimeVersionNumber() & ~0xFFu, 22020096u);
  EXPECT_EQ(Version(), Version(1) + "." + Version(2));
  EXPECT_EQ(AppType(), 3);
}

// The texts a protocol shows can be pinned, so its output compares with an expected file.
TEST(SystemTest, VersionTextsFollowTheReportedNumberAndOsCanBePinned) {
  const std::string realOs = OS();
  const std::string realVersion = Version() + "." + Version(3);
  // The pinned number 0x03070123 gives the parts 3, 7 and 0x0123, and the third part shows as 291
  // in decimal.
  setReportedVersionForTesting(0x03070123);
  EXPECT_EQ(Version(), "3.7");
  EXPECT_EQ(Version(1), "3");
  EXPECT_EQ(Version(2), "7");
  EXPECT_EQ(Version(3), "291");
  // Zero unpins the number, and the real texts come back.
  setReportedVersionForTesting(0);
  EXPECT_EQ(Version() + "." + Version(3), realVersion);
  // The real version is written into this line, so it must change whenever the reported number
  // does.
  EXPECT_EQ(realVersion, "2.0.17");
  setOSForTesting("Testsystem 1.0");
  EXPECT_EQ(OS(), "Testsystem 1.0");
  // An empty text unpins the OS name.
  setOSForTesting("");
  EXPECT_EQ(OS(), realOs);
  EXPECT_FALSE(realOs.empty());
}

}  // namespace
}  // namespace xb
