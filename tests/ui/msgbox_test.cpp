/*
 * Tests the message boxes `MsgBox`, `ConfirmBox` and `Alert`, plus `Tone`, through the headless
 * backend. Usually an answer is queued with `hb->answer` and delivered by `runUntilIdle` before
 * the box opens. The backend then records each box's info, its answer and whether it was
 * defaulted, and lists a failure for each box left unanswered or given an answer that is no
 * button. With `showMessageBoxes` set, the box becomes a real dialog on the desktop, answered by
 * queued keys or clicks while its own loop runs inside `ConfirmBox`. Without any backend, an
 * unanswered box writes to the error sink and sets `ErrorLevel` to 1.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/ui_fixture.h"
#include "core/error.h"
#include "core/output.h"
#include "core/text.h"
#include "ui/keys.h"
#include "ui/msgbox.h"
#include "ui/parts.h"

namespace xb::test {
namespace {

using MsgBoxTest = UiTest;

TEST_F(MsgBoxTest, ButtonSetsOfTheWindowsMessageBox) {
  struct Case {
    int set;
    std::vector<std::string> captions;
    std::vector<int> results;
  };
  // Each row gives a button set, its captions, and the number each button returns, in button
  // order; these are the Windows message box button ids.
  const Case cases[] = {
      {0, {"OK"}, {1}},
      {1, {"OK", "Abbrechen"}, {1, 2}},
      {2, {"Abbrechen", "Wiederholen", "Ignorieren"}, {3, 4, 5}},
      {3, {"Ja", "Nein", "Abbrechen"}, {6, 7, 2}},
      {4, {"Ja", "Nein"}, {6, 7}},
      {5, {"Wiederholen", "Abbrechen"}, {4, 2}},
  };
  for (auto& c : cases) {
    // The answer is queued and delivered before the box opens; the test answers with the set's
    // last button.
    hb->answer(c.results.back());
    hb->runUntilIdle();
    EXPECT_EQ(ConfirmBox(Value(), Value("Frage"), Value("T"), Value(c.set)).num(), c.results.back()) << c.set;
    ASSERT_FALSE(hb->dialogs().empty());
    EXPECT_EQ(hb->dialogs().back().info.buttons, c.captions) << c.set;
    EXPECT_EQ(hb->dialogs().back().info.results, c.results) << c.set;
  }
  EXPECT_TRUE(hb->failures().empty());
}

TEST_F(MsgBoxTest, EveryBoxIsRecordedWithTitleTextButtonsAndAnswer) {
  hb->answer(1);
  hb->runUntilIdle();
  MsgBox(Value("test"));
  hb->answer(2);
  hb->runUntilIdle();
  // ';' breaks the text into lines, and the option array becomes the buttons; answer 2 is the
  // second option.
  EXPECT_EQ(Alert(Value(cp("Fehler;Zeile zwei")), arrayValue({Value("Abbrechen"), Value("Ende mit LOG-Datei")})).num(), 2);
  ASSERT_EQ(hb->dialogs().size(), 2u);
  auto& m = hb->dialogs()[0];
  EXPECT_EQ(m.info.kind, MessageBoxInfo::msgBox);
  EXPECT_EQ(m.info.text, "test");
  EXPECT_EQ(m.info.buttons, (std::vector<std::string>{"OK"}));
  EXPECT_EQ(m.answer, 1);
  auto& a = hb->dialogs()[1];
  EXPECT_EQ(a.info.lines, (std::vector<std::string>{"Fehler", "Zeile zwei"})) << "';' breaks the lines of an Alert";
  EXPECT_EQ(a.answer, 2);
}

TEST_F(MsgBoxTest, ConfirmBoxLinesBreakAtCarriageReturnsAndStyleGivesIconAndDefault) {
  hb->answer(6);
  hb->runUntilIdle();
  // Only '\r' breaks ConfirmBox lines, so "b;c" stays whole. The style is a sum of flags, and the
  // test expects icon 48 and default button 1 to be read out of it.
  ConfirmBox(Value(), Value("a\rb;c"), Value("Quorvel Fehlermeldung"), Value(4), Value(48 + 256 + 131072));
  auto& d = hb->dialogs().back();
  EXPECT_EQ(d.info.lines, (std::vector<std::string>{"a", "b;c"}));
  EXPECT_EQ(d.info.icon, 48);
  EXPECT_EQ(d.info.defaultButton, 1);
  EXPECT_EQ(d.info.title, "Quorvel Fehlermeldung");
}

TEST_F(MsgBoxTest, AnAnswerAfterTheOpeningStepStillAnswers) {
  auto d = dialog();
  auto b = newPart<XbpPushButton>(area(d), Value(), pointValue(10, 10), pointValue(80, 24));
  b->setSlot(Slot::activate, Value(makeBlock([](Args) { return MsgBox(Value("test")); })));
  b->create();
  // The answer comes in the script line after the click that opens the box, and it still answers
  // it. `expect-dialog` checks the recorded text.
  ASSERT_FALSE(hb->loadScript("click main/area/XbpPushButton\nanswer 1\nexpect-dialog test\n").has_value());
  hb->runUntilIdle();
  ASSERT_EQ(hb->dialogs().size(), 1u);
  EXPECT_FALSE(hb->dialogs()[0].defaulted);
  EXPECT_TRUE(hb->failures().empty()) << (hb->failures().empty() ? "" : hb->failures()[0]);
}

TEST_F(MsgBoxTest, MissingOrWrongAnswersAreFailuresNamingTheBox) {
  // Set 1 is OK/Cancel; left unanswered, it takes Cancel, 2, records a failure that quotes the
  // text, and is marked defaulted.
  EXPECT_EQ(ConfirmBox(Value(), Value("Speichern?"), Value(), Value(1)).num(), 2) << "Cancel when unanswered";
  ASSERT_EQ(hb->failures().size(), 1u);
  EXPECT_NE(hb->failures()[0].find("'Speichern?' was shown, but no answer was given"), std::string::npos);
  EXPECT_TRUE(hb->dialogs().back().defaulted);
  // Set 4 returns only 6 or 7, so the answer 2 is refused as no button.
  hb->answer(2);
  hb->runUntilIdle();
  ConfirmBox(Value(), Value("Ja oder nein"), Value(), Value(4));
  ASSERT_EQ(hb->failures().size(), 2u);
  EXPECT_NE(hb->failures()[1].find("answer 2 is not a button"), std::string::npos);
}

// A box nobody answers (a script without the answer, or no backend at all) takes the safe
// answer once: OK, Cancel, No, Abort; an Alert its first option, never 0, so a loop that
// repeats the Alert until it gets a choice ends. The run records a failure each time: the
// headless backend in its failures, without a backend the error stream and exit code 1.
TEST_F(MsgBoxTest, AnUnansweredBoxTakesItsSafeAnswerAndTheRunFails) {
  // `safe` is the answer an unanswered box must take.
  struct Case {
    const char* label;
    std::function<Value()> show;
    int safe;
  };
  const Value options = arrayValue({Value("Abbrechen"), Value("Ende mit LOG-Datei"), Value("Wiederholen")});
  const Case cases[] = {
      {"MsgBox", [] { return MsgBox(Value("Hinweis")); }, mb::kIdOk},
      {"OK", [] { return ConfirmBox(Value(), Value("f"), Value(), Value(mb::kOk)); }, mb::kIdOk},
      {"OK/Cancel", [] { return ConfirmBox(Value(), Value("f"), Value(), Value(mb::kOkCancel)); }, mb::kIdCancel},
      {"Abort/Retry/Ignore", [] { return ConfirmBox(Value(), Value("f"), Value(), Value(mb::kAbortRetryIgnore)); }, mb::kIdAbort},
      {"Yes/No/Cancel", [] { return ConfirmBox(Value(), Value("f"), Value(), Value(mb::kYesNoCancel)); }, mb::kIdCancel},
      {"Yes/No", [] { return ConfirmBox(Value(), Value("f"), Value(), Value(mb::kYesNo), Value(131120)); }, mb::kIdNo},
      {"Retry/Cancel", [] { return ConfirmBox(Value(), Value("f"), Value(), Value(mb::kRetryCancel)); }, mb::kIdCancel},
      {"Alert with options", [&] { return Alert(Value("Fehler"), options); }, 1},
      {"Alert", [] { return Alert(Value("Fehler")); }, 1},
  };
  // The first pass runs with the headless backend, the second with no backend at all.
  for (bool withBackend : {true, false}) {
    std::string errText;
    // The sink callback is a lambda with no capture, and it reaches `errText` through this static
    // pointer.
    static std::string* sink = nullptr;
    sink = &errText;
    setErrorSink([](std::string_view t) { *sink += t; });
    if (!withBackend) setBackend(nullptr);
    for (auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (withBackend ? " headless" : " without a backend"));
      const size_t failuresBefore = hb->failures().size();
      // Resetting the level for each case means each case checks its own exit code.
      ErrorLevel(0);
      errText.clear();
      int shown = 0;
      Value got;
      // Like a caller that repeats the box until it gets a nonzero choice, this loop would show it
      // up to three times; `shown` of 1 proves the safe answer is never 0.
      do {
        got = c.show();
        ++shown;
      } while (got.isNum() && got.num() == 0 && shown < 3);
      EXPECT_EQ(shown, 1);
      // A result that is not a number is not compared.
      if (got.isNum()) {
        EXPECT_EQ(got.num(), c.safe);
      }
      if (withBackend) {
        // Each unanswered box adds exactly one failure, and that failure names the answer it took.
        ASSERT_EQ(hb->failures().size(), failuresBefore + 1);
        EXPECT_NE(hb->failures().back().find("no answer was given; it took " + std::to_string(c.safe)), std::string::npos)
            << hb->failures().back();
        EXPECT_EQ(hb->dialogs().back().answer, c.safe);
      } else {
        // Without a backend, the box writes "nobody could answer" to the error sink and sets the
        // exit code to 1.
        EXPECT_NE(errText.find("nobody could answer"), std::string::npos) << errText;
        EXPECT_EQ(ErrorLevel(), 1);
      }
    }
    setErrorSink(nullptr);
  }
  ErrorLevel(0);
  // A wrong scripted answer is no answer either: the Yes/No box takes No, not Yes.
  hb = headless::HeadlessBackend::install();
  hb->answer(2);
  hb->runUntilIdle();
  // 2 is no button of Yes/No, so the box takes No (7) and records one failure.
  EXPECT_EQ(ConfirmBox(Value(), Value("Ende mit LOG-Datei"), Value(), Value(mb::kYesNo)).num(), mb::kIdNo);
  ASSERT_EQ(hb->failures().size(), 1u);
}

TEST_F(MsgBoxTest, ShownBoxIsAnsweredByKeysWithoutMovingTheFocus) {
  auto d = dialog();
  hb->runUntilIdle();
  hb->showMessageBoxes = true;
  std::vector<std::string> log;
  // If the box moved the focus, the dialog's `killInputFocus` block would log "kill".
  d->setSlot(Slot::killInputFocus, logBlock(log, "kill"));
  double answer = 0;
  // The box opens inside a step and runs its own loop, which takes the Tab and Enter queued after
  // it.
  hb->step([&] { answer = ConfirmBox(Value(), Value("Weiter?"), Value("Frage"), Value(4)).num(); });
  // Tab moves from Yes to No, and Enter presses No, 7.
  hb->key("Tab");
  hb->key("Enter");
  hb->runUntilIdle();
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(focusHolder(), d);
  EXPECT_TRUE(log.empty()) << "the box works through the input capture, not the focus";
  EXPECT_EQ(inputCapture(), nullptr);
  EXPECT_EQ(modalWindow(), nullptr);
  EXPECT_EQ(AppDesktop()->children().size(), 1u) << "the box is gone";
}

TEST_F(MsgBoxTest, ShownBoxHasRoomForItsLongestLine) {
  dialog();
  hb->showMessageBoxes = true;
  // Lines wide enough that the box is sized by them, not by its least width or its buttons.
  const std::vector<std::string> lines = {std::string(60, 'x'), "short", std::string(45, 'y')};
  std::vector<std::pair<double, double>> staticVsText;
  // The step is queued before the `ConfirmBox` call and runs inside the box's loop, while the box
  // titled "Breit" exists. It pairs each static's width with the width of its caption text.
  hb->step([&] {
    for (const WindowRef& top : AppDesktop()->children()) {
      auto* box = dynamic_cast<XbpDialog*>(top.get());
      if (!box || box->title() != "Breit") continue;
      for (const WindowRef& k : box->drawingArea()->children())
        if (auto* s = dynamic_cast<XbpStatic*>(k.get()))
          staticVsText.emplace_back(s->size().w, backend().metrics().textWidth(*s, s->caption().str()));
    }
  });
  // Queued after the inspecting step, this Enter closes the box so that `ConfirmBox` returns.
  hb->key("Enter");
  ConfirmBox(Value(), Value(lines[0] + "\r" + lines[1] + "\r" + lines[2]), Value("Breit"), Value(0));
  ASSERT_EQ(staticVsText.size(), lines.size());
  for (auto [room, text] : staticVsText) EXPECT_GE(room, text);
}

TEST_F(MsgBoxTest, ShownBoxIsAnsweredByAClickOnAButton) {
  dialog();
  hb->showMessageBoxes = true;
  double answer = 0;
  hb->step([&] { answer = ConfirmBox(Value(), Value("Fehler"), Value(), Value(2)).num(); });
  // Set 2's third button is "Ignorieren", which returns 5.
  ASSERT_FALSE(hb->loadScript("click capture/XbpPushButton:3\n").has_value());
  hb->runUntilIdle();
  EXPECT_EQ(answer, 5) << "Ignorieren";
  EXPECT_EQ(hb->dialogs().back().answer, 5);
}

TEST_F(MsgBoxTest, BreakFromACallbackInsideTheBoxLoopPassesThroughAndTakesTheBoxDown) {
  auto d = dialog();
  hb->runUntilIdle();
  hb->showMessageBoxes = true;
  // The paint block raises `Break` every time it runs.
  d->setSlot(Slot::paint, Value(makeBlock([](Args) -> Value { Break(Value("out")); })));
  Value caught;
  hb->step([&] {
    // `recoverable` catches the `Break` that escapes the box, once it has passed through the box's
    // loop.
    recoverable([&] { ConfirmBox(Value(), Value("x"), Value(), Value(1)); }, [&](const Value& v) { caught = v; });
  });
  // Posting a paint event to `d` runs that block while the box is open.
  hb->step([&] { PostAppEvent(ev::kPaint, Value(), Value(), Value(d)); });
  hb->runUntilIdle();
  EXPECT_EQ(caught.str(), "out");
  EXPECT_EQ(inputCapture(), nullptr);
  // The `Break` also removed the box: no input capture remains, and only `d` is left on the
  // desktop.
  EXPECT_EQ(AppDesktop()->children().size(), 1u);
}

TEST_F(MsgBoxTest, ToneIsRecorded) {
  Tone(Value(1000));
  // A duration of 18.2 is recorded as 1 second, so the duration counts in steps of 1/18.2 s.
  Tone(Value(440), Value(18.2));
  ASSERT_EQ(hb->tones().size(), 2u);
  EXPECT_EQ(hb->tones()[0].frequency, 1000);
  EXPECT_NEAR(hb->tones()[1].seconds, 1.0, 1e-9);
  // A text argument is refused and no tone is recorded.
  Tone(Value("hoch"));
  EXPECT_TRUE(errorWith(gen::kArgument, "Tone"));
  EXPECT_EQ(hb->tones().size(), 2u);
}

}  // namespace
}  // namespace xb::test
