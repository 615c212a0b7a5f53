// XbpGetController: the form controller. One controller serves one dialog: it collects the
// dialog's parts into a focus list (tab order), an edit list (data-linked parts), a display
// list and a static list, takes over six callback slots (saving what they held), moves the
// input focus between the parts, asks the fields whether they may be entered and left, and
// runs a modal or non-modal read of the form.
//
// Every member is public and reachable by name: the edit field reads and writes some of
// them directly (setHome, thisXbp, lastXbp, nCurrent, aControls).
//
// Choices where the behaviour was open:
// - A second `create` first restores what the first one took over (`destroy`), then walks
//   again, so no redirect callback is ever saved as a part's own callback.
// - `up` and `down` search the focus list once round; when no part is visible, nCurrent
//   stays where it was and nothing gets the focus.
// - A key that arrives from a focus part other than the current one makes that part
//   current before the key acts, so Tab after a click on a button goes on from the button.
// - The result of a move (a part) is not evaluated as a block; the key counts as handled.
// - Methods other than killRead, destroy, WINDOW, currXbp, setExitState and getList need a
//   collected controller: before `create` or after `destroy` they raise a run-time error
//   and change nothing.
// - The redirect callbacks hold the controller weakly, so parts never keep it alive.
#pragma once
#include <memory>
#include <string>
#include <unordered_set>

#include "core/object.h"
#include "ui/window.h"

namespace xb {

class XbpGetController : public Object {
  XB_CLASS()
 public:
  // Indexes of the six callback slots the controller handles (1-based, as in aGetSet).
  enum SlotIndex { kCloseSlot = 1, kSetInputFocusSlot, kSetDisplayFocusSlot, kKillDisplayFocusSlot, kKeyboardSlot, kTabActivateSlot };

  // Exit states.
  static constexpr int kExitNone = 0, kExitUp = 1, kExitDown = 2, kExitFirst = 3, kExitLast = 4,
                       kExitLeft = 6, kExitByClient = 8, kExitHeld = 10;

  XbpGetController() = default;
  // The `new` of the controller: construct and init with the dialog.
  static std::shared_ptr<XbpGetController> make(const Value& dialog = {});

  // ---- collection (the controller model) ----
  virtual Value init(const Value& dialog);
  virtual Value create(Args a = {});
  virtual Value collect(const Value& part);
  virtual Value saveCallBack(const Value& part, const Value& accessor, const Value& callback);
  virtual Value getCallback(const Value& part, const Value& accessor) const;
  virtual Value restCallBack();
  virtual Value destroy();
  virtual Value addEditControl(const Value& part);
  virtual Value addDispControl(const Value& part);
  virtual Value addStaticControl(const Value& part);
  virtual Value addFocusControl(const Value& part);

  // ---- navigation and keys ----
  virtual Value setDisplayFocus(const Value& mp1 = {}, const Value& mp2 = {}, const Value& part = {});
  virtual Value killDisplayFocus(const Value& mp1 = {}, const Value& mp2 = {}, const Value& part = {});
  virtual Value setInputFocus(const Value& mp1 = {}, const Value& mp2 = {}, const Value& part = {});
  virtual Value tabActivate(const Value& mp1, const Value& mp2, const Value& page);
  virtual Value keyboard(const Value& key, const Value& mp2 = {}, const Value& part = {});
  virtual Value activate();
  virtual Value first();
  virtual Value last();
  virtual Value up();
  virtual Value down();
  virtual Value getActive(const Value& part);

  // ---- validation, read and exit ----
  virtual Value preValidate(const Value& part = {});
  virtual Value postValidate(const Value& part = {});
  virtual Value clearEventLoop();
  virtual Value read(const Value& start = {}, const Value& modal = {});
  virtual Value killRead();
  virtual Value close(const Value& flag = {}, const Value& mp2 = {}, const Value& part = {});
  virtual Value getList() const;
  virtual Value setData();
  virtual Value getData();
  virtual Value setExitState(const Value& state);
  Value WINDOW() const { return oWindow; }
  Value currXbp() const { return thisXbp; }

  // ---- members, in declaration order ----
  Value aCallback;
  Value aGetSet;
  Value aNewCB;
  Value oWindow;
  Value aControls;
  Value nCurrent;
  Value lChangePos;
  Value nStartPos;
  Value thisXbp;
  Value lastXbp;
  Value readExit;
  Value aGetList;
  Value aDispList;
  Value aStaticList;
  Value doPostValidate;
  Value exitState;
  Value setHome;
  Value oPageGets;
  Value oThisMulti;

  // The slot accessor and redirect callback of a slot index (NIL before create).
  Value accessor(int index) const;
  Value redirect(int index) const;
  int current() const;  // nCurrent as a number

 private:
  // Raises the run-time error for a method used before create or after destroy.
  bool collected(const char* method) const;
  bool exitStateIs(int state) const;
  void setCurrent(int pos) { nCurrent = Value(pos); }
  int focusCount() const;
  Value focusPart(int pos) const;
  // Position of `part` in aControls by identity, 0 when it is not there.
  int focusPosition(const Value& part) const;
  Value moveFocusTo(const Value& part);
  bool askPart(const Value& part, const char* hook, const char* method);
  // Appends `part` to `list` unless it is already there (by identity). The index of a list
  // is rebuilt when the array was replaced or changed from outside.
  struct ListIndex {
    const void* array = nullptr;
    size_t size = 0;
    std::unordered_set<const void*> parts;
  };
  void addOnce(Value& list, ListIndex& index, const Value& part);
  ListIndex editIndex_, dispIndex_, staticIndex_;
  bool collecting_ = false;
};

// Registers the controller class for lookup by name.
void registerControllerClasses();

}  // namespace xb
