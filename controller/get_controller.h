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

// The form controller: collects a dialog's edit fields in creation order, takes over their
// focus, keyboard and close callbacks, moves between them in tab order and asks each whether
// it may be entered and left. read() runs the form.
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
  // Init with the dialog whose parts the controller runs; NIL when called with no dialog.
  virtual Value init(const Value& dialog);
  // Collects the dialog's parts (collect) and redirects their callbacks to the controller.
  // Returns self.
  virtual Value create(Args a = {});
  // Walks `part` and its children, adding each edit, display, static and focus part to its
  // list and redirecting its callbacks.
  virtual Value collect(const Value& part);
  // Remembers the part's own callback for `accessor` and installs the controller's redirect.
  virtual Value saveCallBack(const Value& part, const Value& accessor, const Value& callback);
  // The part's own callback for `accessor` as it was before the controller took it over.
  virtual Value getCallback(const Value& part, const Value& accessor) const;
  // Gives every part its own callbacks back. Returns self.
  virtual Value restCallBack();
  // Gives the callbacks back and forgets every list; a destroyed controller refuses further calls.
  virtual Value destroy();
  // Adds an edit field (a part with a controller member) to the list of fields.
  virtual Value addEditControl(const Value& part);
  // Adds a display part (XbpDispData) to the list of display parts.
  virtual Value addDispControl(const Value& part);
  // Adds a static display part (XbpDispStatic) to the list of static parts.
  virtual Value addStaticControl(const Value& part);
  // Adds a part to the focus list, the tab order of the form.
  virtual Value addFocusControl(const Value& part);

  // ---- navigation and keys ----
  // Redirected display-focus callback: hands on to the part's own callback.
  virtual Value setDisplayFocus(const Value& mp1 = {}, const Value& mp2 = {}, const Value& part = {});
  // Redirected kill-display-focus callback: hands on to the part's own callback.
  virtual Value killDisplayFocus(const Value& mp1 = {}, const Value& mp2 = {}, const Value& part = {});
  // Redirected input-focus callback: validates entering the part (preValidate) before the
  // part's own callback runs.
  virtual Value setInputFocus(const Value& mp1 = {}, const Value& mp2 = {}, const Value& part = {});
  // Redirected tab-page activation: brings the page that holds the current field to the front.
  virtual Value tabActivate(const Value& mp1, const Value& mp2, const Value& page);
  // Redirected keyboard callback: Tab, Enter, the arrows, Ctrl+Home/End and Esc move or end
  // the read; every other key goes to the part's own callback.
  virtual Value keyboard(const Value& key, const Value& mp2 = {}, const Value& part = {});
  // Gives the input focus to the current field of the focus list. Returns it.
  virtual Value activate();
  // Moves to the first field that may be entered. Returns the current field.
  virtual Value first();
  // Moves to the last field that may be entered. Returns the current field.
  virtual Value last();
  // Moves to the previous field that may be entered. Returns the current field.
  virtual Value up();
  // Moves to the next field that may be entered, round to the first after the last. Returns
  // the current field.
  virtual Value down();
  // The current part (else the one entered last, else the focus holder); given one of the
  // form's fields, makes that field the current one.
  virtual Value getActive(const Value& part);

  // ---- validation, read and exit ----
  // Asks the field (default: the current one) whether it may be entered; a refusal moves on
  // in the direction of the exit state.
  virtual Value preValidate(const Value& part = {});
  // Asks the field (default: the current one) whether it may be left; true lets the move go on.
  virtual Value postValidate(const Value& part = {});
  // Drops the controller's pending moves, so a move decided before an event does not run after it.
  virtual Value clearEventLoop();
  // Runs the form: shows the dialog, loads every field (setData) and gives the focus to field
  // `start` (default the first); unless `modal` is false, dispatches events application-modal
  // until the read ends (the dialog closed, Esc, killRead).
  virtual Value read(const Value& start = {}, const Value& modal = {});
  // Ends the read by closing the form as close( .T. ) does.
  virtual Value killRead();
  // Redirected close callback: ends the read, runs the dialog's own close callback, then
  // destroys the controller.
  virtual Value close(const Value& flag = {}, const Value& mp2 = {}, const Value& part = {});
  // The edit fields of the form, as an array in creation order.
  virtual Value getList() const;
  // Loads every field that has a data link (SetData). Returns self.
  virtual Value setData();
  // Writes every field through its data link (GetData). Returns self.
  virtual Value getData();
  // Sets the exit state (one of the kExit constants). Returns self.
  virtual Value setExitState(const Value& state);
  // The dialog the controller runs.
  Value WINDOW() const { return oWindow; }
  // The current field, NIL before the first move.
  Value currXbp() const { return thisXbp; }

  // ---- members, in declaration order ----
  // Records {accessor, part, own callback} of every redirected callback.
  Value aCallback;
  // The accessors of the six handled callback slots, in SlotIndex order.
  Value aGetSet;
  // The controller's redirect blocks for the six slots, in SlotIndex order.
  Value aNewCB;
  // The dialog the controller runs.
  Value oWindow;
  // The focus list: the parts in tab order.
  Value aControls;
  // Position of the current part in the focus list (1-based).
  Value nCurrent;
  // True: the next read starts at field nStartPos instead of its `start` (read resets it).
  Value lChangePos;
  // The field the next read starts at when lChangePos is set.
  Value nStartPos;
  // The current part.
  Value thisXbp;
  // The part entered last, so re-entering it is not validated again.
  Value lastXbp;
  // True ends the modal read after the current event.
  Value readExit;
  // The edit fields, in creation order.
  Value aGetList;
  // The display parts (XbpDispData).
  Value aDispList;
  // The static display parts (XbpDispStatic).
  Value aStaticList;
  // False while a move must skip asking the current part whether it may be left.
  Value doPostValidate;
  // How the focus is to leave the current part (a kExit constant).
  Value exitState;
  // True when the next field entered starts at its first position.
  Value setHome;
  // Kept for programs that read or set it; the controller does not use it.
  Value oPageGets;
  // Kept for programs that read or set it; the controller does not use it.
  Value oThisMulti;

  // The slot accessor and redirect callback of a slot index (NIL before create).
  Value accessor(int index) const;
  // The redirect block of a slot index (NIL before create).
  Value redirect(int index) const;
  // nCurrent as a number.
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
