// The error log: its lines against an expected file, where it goes when TRVERROR.LOG
// cannot be made, the output settings around it, and LINESPLIT.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/text.h"
#include "edit/valfuncs.h"
#include "sys/sys_fixture.h"
#include "ui/msgbox.h"

namespace {

using namespace xb;
using namespace xb::test;
namespace fs = std::filesystem;

class ErrorLogTest : public SysTest {
 protected:
  // ERRORLOG as the handler calls it, with the usual answers given.
  void writeLog(const Value& oError) {
    if (AppType() == 3) hb->answer(mb::kIdOk);  // the note naming the file
    ERRORLOG(oError, 2);
  }

  std::string lastBoxText() const { return hb->dialogs().empty() ? "" : hb->dialogs().back().info.text; }
};

// The whole protocol of an error raised three routines down, through the real handler: OK
// in the confirmation box writes the log and ends the application with exit code 1.
TEST_F(ErrorLogTest, ProtocolMatchesTheExpectedFileLineByLine) {
  Set(set::kCentury, true);
  DBESYS();
  hb->answer(mb::kIdOk);
  hb->answer(mb::kIdOk);
  ASSERT_TRUE(raiseInStack(fixtureError()));
  EXPECT_EQ(ErrorLevel(), 1);
  EXPECT_TRUE(hb->failures().empty());

  const std::string raw = readFile(dir / "TRVERROR.LOG");
  // CR LF only: no LF without its CR, no CR without its LF.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n') { ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at " << i; }
    if (raw[i] == '\r') { ASSERT_TRUE(i + 1 < raw.size() && raw[i + 1] == '\n') << "bare CR at " << i; }
  }
  // CP850 bytes as they are: the description's u umlaut is 0x81.
  EXPECT_NE(raw.find("Ung\x81ltige"), std::string::npos);

  auto actual = crlfLines(raw);
  // The expected file is kept in UTF-8 with LF line ends.
  std::vector<std::string> expected;
  std::string e = utf8ToCpLossy(readFile(fs::path(SYS_FIXTURES) / "errorlog.expected"));
  size_t start = 0, pos;
  while ((pos = e.find('\n', start)) != std::string::npos) {
    expected.push_back(e.substr(start, pos - start));
    start = pos + 1;
  }
  expected.push_back(e.substr(start));
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "line " << i;

  // The GUI run shows nothing of the protocol; the box names the file.
  EXPECT_EQ(consoleText(), "");
  EXPECT_EQ(lastBoxText(), "Fehlerprotokoll wurde in die Datei TRVERROR.LOG geschrieben");
}

// Every label is 21 characters wide with the colon last.
TEST_F(ErrorLogTest, LabelsEndWithTheColonInColumn21) {
  writeLog(Value(fixtureError()));
  int labels = 0;
  for (auto& l : logLines()) {
    if (l.rfind("oError:", 0) == 0 || l.rfind("Quorvel Version", 0) == 0 || l.rfind("Betriebssystem", 0) == 0) {
      ASSERT_GE(l.size(), 21u) << l;
      EXPECT_EQ(l[20], ':') << l;
      EXPECT_EQ(l.find(':', l.find(':') == 6 ? 7 : 0), 20u) << l;
      ++labels;
    }
  }
  EXPECT_EQ(labels, 2 + 1 + 14);
}

TEST_F(ErrorLogTest, ArgsThatAreNoArrayGiveOneNilLine) {
  for (Value args : {Value(), Value("abc"), Value(5)}) {
    auto e = fixtureError();
    e->args = args;
    writeLog(Value(e));
    auto lines = logLines();
    auto at = std::find(lines.begin(), lines.end(), "oError:args         :");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at + 1), std::string(11, ' ') + "-> NIL") << Var2Char(args);
    EXPECT_EQ((at + 2)->rfind("oError:canDefault", 0), 0u);
  }
}

TEST_F(ErrorLogTest, AnEarlierLogIsReplacedNotAppendedTo) {
  writeFile(dir / "TRVERROR.LOG", std::string(5000, '#') + "\r\nalter Inhalt\r\n");
  writeLog(Value(fixtureError()));
  std::string text = readFile(dir / "TRVERROR.LOG");
  EXPECT_EQ(text.rfind("\r\n" + std::string(78, '-') + "\r\n", 0), 0u);
  EXPECT_EQ(text.find("alter Inhalt"), std::string::npos);
  EXPECT_EQ(text.find('#'), std::string::npos);
}

// A name that cannot be created (here a directory of that name) is skipped for the next.
TEST_F(ErrorLogTest, BlockedNamesFallBackToTheNumberedOnes) {
  struct Case {
    int blocked;  // TRVERROR.LOG and this many numbered names cannot be created
    const char* expected;
  };
  for (Case c : {Case{0, "TRVERROR.001"}, Case{3, "TRVERROR.004"}, Case{998, "TRVERROR.999"}}) {
    fs::create_directory(dir / "TRVERROR.LOG");
    for (int i = 1; i <= c.blocked; ++i) fs::create_directory(dir / ("TRVERROR." + PadL(Value(i), Value(3), Value("0"))));
    hb->clearRecords();
    writeLog(Value(fixtureError()));
    EXPECT_EQ(lastBoxText(), std::string("Fehlerprotokoll wurde in die Datei ") + c.expected + " geschrieben");
    EXPECT_EQ(logLines(c.expected).at(1), std::string(78, '-'));
    EXPECT_EQ(ErrorLevel(), 0);
    for (auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  }
}

// Nowhere to write: the message, exit code 1, no file left behind, and no loop.
TEST_F(ErrorLogTest, NoNameCanBeCreatedEndsWithTheMessageAndExitCode1) {
  fs::create_directory(dir / "TRVERROR.LOG");
  for (int i = 1; i <= 999; ++i) fs::create_directory(dir / ("TRVERROR." + PadL(Value(i), Value(3), Value("0"))));
  EXPECT_THROW(writeLog(Value(fixtureError())), QuitSignal);
  EXPECT_EQ(ErrorLevel(), 1);
  EXPECT_EQ(lastBoxText(), "Datei f\x81r Fehlerprotokoll kann nicht ge\x94" "ffnet werden");
  for (auto& entry : fs::directory_iterator(dir)) EXPECT_TRUE(fs::is_directory(entry.path())) << entry.path();
}

// The same in character mode without a window: the tone, and the text on the error stream
// after LF and CR (in that order), as the console is off.
TEST_F(ErrorLogTest, NoNameInCharacterModeGoesToTheErrorStream) {
  setAppType(2);
  fs::create_directory(dir / "TRVERROR.LOG");
  for (int i = 1; i <= 999; ++i) fs::create_directory(dir / ("TRVERROR." + PadL(Value(i), Value(3), Value("0"))));
  EXPECT_THROW(writeLog(Value(fixtureError())), QuitSignal);
  EXPECT_EQ(errorText(), "\n\rDatei f\x81r Fehlerprotokoll kann nicht ge\x94" "ffnet werden");
  ASSERT_EQ(hb->tones().size(), 1u);
  EXPECT_EQ(hb->tones()[0].frequency, 660);
  EXPECT_TRUE(hb->dialogs().empty());
}

// A directory nobody may write into. Root writes anyway, so as root the log is written by
// a child process that has given up root for the user nobody.
TEST_F(ErrorLogTest, ReadOnlyDirectoryEndsWithTheMessage) {
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  auto attempt = [this]() -> int {
    try {
      writeLog(Value(fixtureError()));
    } catch (const QuitSignal&) {
      if (ErrorLevel() != 1) return 2;
      if (lastBoxText() != "Datei f\x81r Fehlerprotokoll kann nicht ge\x94" "ffnet werden") return 3;
      return 0;
    }
    return 1;  // the log was written
  };
  int result;
  if (geteuid() == 0) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
      _exit(attempt());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    result = WEXITSTATUS(status);
  } else {
    result = attempt();
  }
  EXPECT_EQ(result, 0) << "1: written, 2: exit code, 3: message, 9: could not become nobody";
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(dir));
}

// The application's own alternate file, console, extra and printer settings are as they
// were, and its file goes on where it stopped.
TEST_F(ErrorLogTest, OutputSettingsAreRestoredAndTheApplicationsFileContinues) {
  Set(set::kAltFile, Value("app.txt"), false);
  Set(set::kAlternate, true);
  Set(set::kExtra, true);
  Set(set::kConsole, false);
  QOut({Value("vorher")});
  writeLog(Value(fixtureError()));
  EXPECT_EQ(Set(set::kAltFile).str(), "app.txt");
  EXPECT_TRUE(Set(set::kAlternate).isTrue());
  EXPECT_TRUE(Set(set::kExtra).isTrue());
  EXPECT_FALSE(Set(set::kConsole).isTrue());
  EXPECT_FALSE(Set(set::kPrinter).isTrue());
  QOut({Value("nachher")});
  EXPECT_EQ(readFile(dir / "app.txt"), "\r\nvorher\r\nnachher");
  EXPECT_NE(readFile(dir / "TRVERROR.LOG").find("CALLSTACK:"), std::string::npos);
}

// In a terminal window the protocol is echoed on the screen, followed by the note.
TEST_F(ErrorLogTest, TerminalWindowEchoesTheProtocolOnTheConsole) {
  setAppType(2);
  auto crt = newPart<RootCrt>();
  crt->create();
  SetAppWindow(Value(crt));
  writeLog(Value(fixtureError()));
  std::string file = readFile(dir / "TRVERROR.LOG");
  const std::string note = "\r\nFehlerprotokoll wurde in die Datei TRVERROR.LOG geschrieben";
  EXPECT_EQ(consoleText(), file + note);
  EXPECT_EQ(errorText(), "");
  EXPECT_EQ(hb->tones().size(), 1u);
  EXPECT_TRUE(hb->dialogs().empty());
}

// Character mode without a window: nothing on the screen, the note on the error stream.
TEST_F(ErrorLogTest, CharacterModeWithoutTerminalWindowNotifiesOnTheErrorStream) {
  setAppType(2);
  writeLog(Value(fixtureError()));
  EXPECT_EQ(consoleText(), "");
  EXPECT_EQ(errorText(), "\n\rFehlerprotokoll wurde in die Datei TRVERROR.LOG geschrieben");
}

// A full disk: the writes fail, the handler records them instead of asking or logging again,
// the whole protocol reaches the error stream and the box says the file is incomplete.
TEST_F(ErrorLogTest, FullDiskLosesNothingAndDoesNotLoop) {
  fs::create_symlink("/dev/full", dir / "TRVERROR.LOG");
  hb->answer(mb::kIdOk);
  hb->answer(mb::kIdOk);
  ASSERT_TRUE(raiseInStack(fixtureError()));
  EXPECT_EQ(ErrorLevel(), 1);
  ASSERT_EQ(hb->dialogs().size(), 2u);  // the error, then the note; no box per failed line
  EXPECT_EQ(lastBoxText(),
            "Fehlerprotokoll konnte nicht vollst\x84ndig in die Datei TRVERROR.LOG geschrieben werden; es steht "
            "in der Fehlerausgabe");
  EXPECT_NE(errorText().find("FEHLERPROTOKOLL von \"/opt/quorvel/bin/demo\""), std::string::npos);
  EXPECT_NE(errorText().find("Aufgerufen von LEVEL3("), std::string::npos);
  EXPECT_NE(errorText().find("TERM/2074"), std::string::npos);  // why the file failed
  EXPECT_TRUE(Set(set::kAltFile).str().empty());
}

TEST(LineSplitTest, WrapsPadsAndEndsEachLineWithASemicolon) {
  struct Case {
    Value text, width;
    std::string expected;
  };
  const std::string thirty = "Tabelle KUNDEN nicht gefunden.";  // 30 characters
  const Case cases[] = {
      {Value(thirty), Value(50), thirty + std::string(20, ' ') + ";"},
      {Value(""), Value(50), ""},
      {Value("eins zwei drei"), Value(9), "eins zwei;drei     ;"},
      {Value("abcdefghijkl"), Value(5), "abcde;fghij;kl   ;"},      // a long word is cut
      {Value("a\r\nb"), Value(3), "a  ;b  ;"},                       // hard breaks are kept
      {Value(), Value(50), ""},                                      // no text
      {Value(thirty), Value(0), ""},                                 // no width
      {Value(thirty), Value("50"), ""},
  };
  for (auto& c : cases)
    EXPECT_EQ(LINESPLIT(c.text, c.width).str(), c.expected) << Var2Char(c.text) << " / " << Var2Char(c.width);
}

}  // namespace
