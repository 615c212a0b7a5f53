// DBESYS on the database layer: engines, alerts, settings; APPEXIT: commit, rollback and
// close of every open work area.
#include "support/error_capture.h"
#include "sys/sys_fixture.h"
#include "ui/msgbox.h"

namespace {

using namespace xb;
using namespace xb::test;
namespace fs = std::filesystem;

// Engine tests switch engines off through a process-wide test hook, so the fixture must switch
// them back on.
class DbeSetupTest : public SysTest {
 protected:
  void TearDown() override {
    // No engine may stay unavailable for the tests after this one.
    for (auto n : {"DBFDBE", "NTXDBE", "DELDBE", "SDFDBE"}) db::setEngineUnavailableForTesting(n, false);
    SysTest::TearDown();
  }
  // Every recorded dialog must be an alert with a single OK button. The texts come back in the
  // order the dialogs were shown.
  std::vector<std::string> alertTexts() const {
    std::vector<std::string> t;
    for (auto& d : hb->dialogs()) {
      EXPECT_EQ(d.info.kind, MessageBoxInfo::alert);
      EXPECT_EQ(d.info.buttons, std::vector<std::string>{"OK"});
      t.push_back(d.info.text);
    }
    return t;
  }
};

TEST_F(DbeSetupTest, EnginesThatFailAreReportedInOrder) {
  struct Case {
    std::vector<const char*> unavailable;
    std::vector<std::string> alerts;
    bool composite;
  };
  const std::string notLoaded = " Database-Engine nicht geladen";
  const std::string notBuilt = "DBFNTX Database-Engine;konnte nicht erzeugt werden";
  // DBFNTX is built only when both DBFDBE and NTXDBE load. A missing part gives its own alert
  // followed by the "could not be built" alert. The last case lists SDFDBE first, yet DELDBE's
  // alert must come first, so alerts follow DBESYS's loading order, not the order engines were
  // switched off.
  const Case cases[] = {
      {{}, {}, true},
      {{"NTXDBE"}, {"NTXDBE" + notLoaded, notBuilt}, false},
      {{"DBFDBE"}, {"DBFDBE" + notLoaded, notBuilt}, false},
      {{"DELDBE"}, {"DELDBE" + notLoaded}, true},
      {{"SDFDBE", "DELDBE"}, {"DELDBE" + notLoaded, "SDFDBE" + notLoaded}, true},
  };
  for (auto& c : cases) {
    // Resetting the database layer makes each case load its engines afresh instead of keeping
    // those of the case before.
    db::resetForTesting();
    hb->clearRecords();
    for (auto n : {"DBFDBE", "NTXDBE", "DELDBE", "SDFDBE"}) db::setEngineUnavailableForTesting(n, false);
    for (auto n : c.unavailable) db::setEngineUnavailableForTesting(n);
    // One OK answer is queued for each expected alert, so no alert is left unanswered.
    for (size_t i = 0; i < c.alerts.size(); ++i) hb->answer(1);
    DBESYS();
    EXPECT_EQ(alertTexts(), c.alerts);
    EXPECT_TRUE(hb->failures().empty());
    bool built = false, hiddenDbf = false;
    const Value engines = DbeList(true);
    // Each row's first item is the engine's name. The hiddenDbf flag is taken from DBFDBE's second
    // item.
    for (auto& e : engines.array()->items()) {
      const auto& row = e.array()->items();
      if (row[0].str() == "DBFNTX") built = true;
      if (row[0].str() == "DBFDBE") hiddenDbf = row[1].isTrue();
    }
    EXPECT_EQ(built, c.composite);
    if (c.unavailable.empty()) {
      EXPECT_TRUE(hiddenDbf) << "DBFDBE is loaded as a part of DBFNTX";
    }
  }
}

// The date format follows setting 40; setting 41 is 1. The error log writes its date so.
TEST_F(DbeSetupTest, DateFormatFollowsSetting40) {
  struct Case {
    bool century;
    const char* format;
    const char* logDate;
  };
  for (Case c : {Case{true, "dd.mm.yyyy", "10.06.2026"}, Case{false, "dd.mm.yy", "10.06.26"}}) {
    // Settings are reset in each iteration so the century setting of the previous case does not
    // leak into this one.
    resetSettings();
    Set(set::kCentury, c.century);
    DBESYS();
    EXPECT_EQ(Set(set::kDateFormat).str(), c.format);
    EXPECT_EQ(Set(set::kDbOption).num(), 1);
    hb->answer(mb::kIdOk);
    ERRORLOG(Value(makeError(1, "x")), 2);
    // The log's third line carries the date. Both cases expect the same date and time, with only
    // the year's width changing.
    EXPECT_EQ(logLines().at(2), std::string("FEHLERPROTOKOLL von \"/opt/quorvel/bin/demo\" Datum: ") + c.logDate +
                                    " 11:50:45");
  }
}

class AppExitTest : public DbeSetupTest {
 protected:
  // A table with one record NAME = "alt".
  std::string table(const std::string& name, const std::string& engine) {
    std::string file = (dir / name).string();
    // A capture whose block returns false collects any error raised while the table is made. The
    // check below requires that none were raised.
    ErrorCapture none([](const ErrorRef&) { return Value(false); });
    EXPECT_TRUE(DbCreate(file, arrayValue({arrayValue({"NAME", "C", 10, 0})}), engine));
    EXPECT_TRUE(DbUseArea(true, engine, file, "", false));
    EXPECT_TRUE(DbAppend());
    FieldPut("NAME", "alt");
    DbCommit();
    DbCloseArea();
    EXPECT_TRUE(none.errors.empty());
    return file;
  }
  static std::string nameIn(const std::string& file, const std::string& engine) {
    EXPECT_TRUE(DbUseArea(true, engine, file, "", false));
    std::string n = FieldGet("NAME").str();
    DbCloseArea();
    // NAME is 10 characters wide, so "alt" comes back with 7 trailing blanks and is cut to 3
    // characters. An all-blank field gives npos, which wraps to 0 when 1 is added, and so yields
    // an empty string.
    return n.substr(0, n.find_last_not_of(' ') + 1);
  }
};

TEST_F(AppExitTest, WithNoAreaOpenOnlyTheErrorBlockIsSwappedBack) {
  ERRORSYS();
  Value before = ErrorBlock();
  APPEXIT();
  // Comparing the block pointers proves the very same block is back, not just an equal one.
  EXPECT_EQ(ErrorBlock().block(), before.block());
}

// The second of three areas cannot be committed (a text table does not rewrite records):
// the first and third are committed and closed, the second rolled back and closed, and the
// application's error block never hears of it.
TEST_F(AppExitTest, AreaThatCannotBeCommittedIsRolledBackAndClosed) {
  DBESYS();
  const std::string first = table("eins.dbf", "DBFDBE"), second = table("zwei.txt", "DELDBE"),
                    third = table("drei.dbf", "DBFDBE");
  ErrorCapture app;
  // `before` is read after the capture is installed, so it is the capture's own block that APPEXIT
  // must leave in place.
  Value before = ErrorBlock();
  ASSERT_TRUE(DbUseArea(true, "DBFDBE", first, "", false));
  FieldPut("NAME", "neu1");
  ASSERT_TRUE(DbUseArea(true, "DELDBE", second, "", false));
  FieldPut("NAME", "neu2");
  ASSERT_TRUE(DbUseArea(true, "DBFDBE", third, "", false));
  FieldPut("NAME", "neu3");
  // All three areas must be open at once before APPEXIT, or the test would not cover closing
  // several areas.
  ASSERT_EQ(WorkSpaceList().array()->size(), 3u);

  APPEXIT();

  EXPECT_EQ(WorkSpaceList().array()->size(), 0u);
  EXPECT_EQ(ErrorBlock().block(), before.block());
  EXPECT_TRUE(app.errors.empty()) << app.last().description;
  EXPECT_EQ(nameIn(first, "DBFDBE"), "neu1");
  // The text table's area was rolled back, so its record keeps the value written when the table
  // was made.
  EXPECT_EQ(nameIn(second, "DELDBE"), "alt");
  EXPECT_EQ(nameIn(third, "DBFDBE"), "neu3");
}

}  // namespace
