/*
 * Drives the application's entry point end to end against a headless backend. Each test queues
 * steps, keys or a window close on the backend, then calls applicationEntry with a start record
 * whose ERRORSYS, DBESYS, APPSYS and MAIN procedures are wrapped to log their names into ran, and
 * whose exit registration adds a procedure logging APPEXIT. Queued steps run while the dialog is
 * open, so they copy out what they see for checks made after applicationEntry returns. SetUp and
 * TearDown reset the UI, exit procedures, error level and reported version, so no test inherits
 * another's exit code or exit procedures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "backend/headless/headless.h"
#include "core/error.h"
#include "core/system.h"
#include "ui/dialog.h"
#include "ui/events.h"

namespace {

using namespace xb;

// Runs the application's real start record with a headless backend, recording the
// procedures that ran in their order.
class ApplicationTest : public ::testing::Test {
 protected:
  // Clears registered exit procedures and the error level before installing a fresh backend, so a
  // leftover exit procedure or error level cannot change this test's exit code or the APPEXIT
  // count.
  void SetUp() override {
    resetUiForTesting();
    clearExitProcedures();
    ErrorLevel(0);
    backend_ = headless::HeadlessBackend::install();
  }
  // Puts the reported version back to 0 after tests that override it, and detaches the backend
  // before the UI is reset again.
  void TearDown() override {
    setReportedVersionForTesting(0);
    setBackend(nullptr);
    resetUiForTesting();
    ErrorLevel(0);
  }

  // Copies the real start record and wraps each procedure so that it appends its name to ran first
  // and only then calls the original if one is set; a missing procedure therefore still appears in
  // the recorded order.
  StartRecord recordingRecord() {
    StartRecord r = applicationStartRecord();
    auto wrap = [this](const char* name, Procedure p) {
      return [this, name, p] {
        ran.push_back(name);
        if (p) p();
      };
    };
    r.errorSys = wrap("ERRORSYS", r.errorSys);
    r.dbeSys = wrap("DBESYS", r.dbeSys);
    r.appSys = wrap("APPSYS", r.appSys);
    r.main = wrap("MAIN", r.main);
    // The original registration runs first, so the APPEXIT logger is added after whatever exit
    // procedures the application registers itself.
    r.registerExits = [this, reg = r.registerExits] {
      reg();
      addExitProcedure([this] { ran.push_back("APPEXIT"); });
    };
    return r;
  }

  // Returns null when the part behind the application window is not an XbpDialog, as after a run
  // that stopped before MAIN.
  std::shared_ptr<XbpDialog> mainDialog() {
    return std::dynamic_pointer_cast<XbpDialog>(windowOf(SetAppWindow()));
  }

  std::shared_ptr<headless::HeadlessBackend> backend_;
  std::vector<std::string> ran;
};

TEST_F(ApplicationTest, MainOpensTheDialogAndEndsWhenItIsClosed) {
  Rect seen;
  std::string title;
  int closeCallbacks = 0;
  // The step runs inside the loop while the dialog is open; title, geometry and the close callback
  // count are copied out into locals for the checks after applicationEntry returns.
  backend_->step([&] {
    auto d = mainDialog();
    ASSERT_NE(d, nullptr);
    title = cpToUtf8(d->title());
    seen = {d->pos().x, d->pos().y, d->size().w, d->size().h};
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->parent(), AppDesktop());
    d->setSlot(Slot::close, Value(makeBlock([&](Args a) {
      ++closeCallbacks;
      EXPECT_EQ(a.size(), 3u);  // mp1, mp2, the part
      return Value();
    })));
  });
  // Queued after the step, so the close arrives only once the close callback is installed;
  // closeCallbacks == 1 shows it was dispatched exactly once before the loop ended.
  backend_->closeWindow();
  int code = applicationEntry(recordingRecord());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(title, "Test Combo");
  EXPECT_EQ(seen.x, 30);
  EXPECT_EQ(seen.y, 50);
  EXPECT_EQ(seen.w, 400);
  EXPECT_EQ(seen.h, 450);
  EXPECT_EQ(closeCallbacks, 1);
  // The wrapped procedures must run in this order, with the exit procedure last.
  const std::vector<std::string> order = {"ERRORSYS", "DBESYS", "APPSYS", "MAIN", "APPEXIT"};
  EXPECT_EQ(ran, order);
  EXPECT_TRUE(backend_->failures().empty());
}

TEST_F(ApplicationTest, OtherEventsKeepTheLoopRunning) {
  std::vector<int> handled;
  backend_->step([&] {
    auto d = mainDialog();
    // The form's controller lets go of the dialog, so keys can go to the dialog itself.
    Send(MemVarGet("oCtrl"), "destroy");
    d->setSlot(Slot::keyboard, Value(makeBlock([&](Args a) {
      handled.push_back(static_cast<int>(a[0].num()));
      return Value();
    })));
    SetAppFocus(Value(d));
  });
  // The keyboard callback must get 65 and 66 with the unknown event between them handled without
  // ending the loop; the probe step after them proves MAIN is still the last procedure logged.
  backend_->key(65);
  backend_->step([] { PostAppEvent(ev::kBase + 999, 1, 2); });  // a code nobody knows
  backend_->key(66);
  backend_->step([&] { EXPECT_EQ(ran.back(), "MAIN"); });  // still inside MAIN
  backend_->closeWindow();
  EXPECT_EQ(applicationEntry(recordingRecord()), 0);
  EXPECT_EQ(handled, (std::vector<int>{65, 66}));
  EXPECT_EQ(ran.back(), "APPEXIT");
}

// No window close is queued: the kClose posted for the drawing area alone must end the loop, after
// reaching that part's close slot exactly once.
TEST_F(ApplicationTest, CloseEventEndsTheLoopWhateverPartItIsFor) {
  int dispatched = 0;
  backend_->step([&] {
    auto d = mainDialog();
    auto area = d->drawingArea();
    area->setSlot(Slot::close, Value(makeBlock([&](Args) {
      ++dispatched;
      return Value();
    })));
    PostAppEvent(ev::kClose, Value(), Value(), Value(area));
  });
  EXPECT_EQ(applicationEntry(recordingRecord()), 0);
  EXPECT_EQ(dispatched, 1);
  EXPECT_EQ(ran.back(), "APPEXIT");
}

TEST_F(ApplicationTest, QuitDeepInsideACallbackRunsTheExitProceduresWithItsErrorLevel) {
  std::vector<std::string> after;
  backend_->step([&] {
    auto d = mainDialog();
    // A callback that quits from inside nested code blocks.
    Value inner(makeBlock([](Args) -> Value {
      // Error level 7 is set two block evaluations deep inside the keyboard callback;
      // applicationEntry must return it, the step queued after the key must never run, and APPEXIT
      // must be logged only once.
      ErrorLevel(7);
      QUIT();
    }));
    Value middle(makeBlock([inner](Args) { return Eval(inner); }));
    Send(MemVarGet("oCtrl"), "destroy");
    d->setSlot(Slot::keyboard, Value(makeBlock([middle](Args) { return Eval(middle); })));
    SetAppFocus(Value(d));
  });
  backend_->key(13);
  backend_->step([&] { after.push_back("step after QUIT"); });
  EXPECT_EQ(applicationEntry(recordingRecord()), 7);
  EXPECT_TRUE(after.empty());
  EXPECT_EQ(ran.back(), "APPEXIT");
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "APPEXIT"), 1);
}

TEST_F(ApplicationTest, AnOldRuntimeEndsWith999AndRunsNothing) {
  setReportedVersionForTesting(0x14FFFFF);
  EXPECT_EQ(applicationEntry(recordingRecord()), 999);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(mainDialog(), nullptr);
  // The lowest 8 bits do not count: 0x15000xx is new enough.
  setReportedVersionForTesting(0x1500001);
  // Queued only now, because the refused run before it must end without any window event.
  backend_->closeWindow();
  EXPECT_EQ(applicationEntry(recordingRecord()), 0);
  EXPECT_EQ(ran.front(), "ERRORSYS");
}

// Toolkit code reaches the application's routines and classes by name once the start
// record has run: the edit field calls SATZSP( oCB ) without linking the application.
TEST_F(ApplicationTest, StartUpRegistersTheRoutinesAndClassesFoundByName) {
  // Clearing the registry first makes RoutineExists prove that the start record registered SATZSP;
  // the lower-case and mixed-case lookups both succeeding show names match without regard to case.
  RoutineClear();
  backend_->closeWindow();
  EXPECT_EQ(applicationEntry(recordingRecord()), 0);
  EXPECT_TRUE(RoutineExists("satzsp"));
  // If oCB is not set, MemVarGetOrNil passes NIL, and the routine must still answer true.
  Value r = RoutineCall("SatzSp", {MemVarGetOrNil("oCB")});
  EXPECT_TRUE(r.isLogical() && r.logical());
  for (const char* cls : {"XbpSle", "XbpDialog", "Get", "DacSession", "Error"})
    EXPECT_NE(ClassDesc::find(cls), nullptr) << cls;
}

TEST(SatzspTest, ReturnsTrueForAnyArgument) {
  // Called directly, without the start record, with no argument, one NIL, and two mixed arguments.
  EXPECT_TRUE(SATZSP());
  EXPECT_TRUE(SATZSP({Value()}));
  EXPECT_TRUE(SATZSP({Value("x"), Value(1)}));
}

}  // namespace
