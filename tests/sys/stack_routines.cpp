// Routines that raise an error three levels down, on a thread of their own so the call
// stack the error log lists ends with them. The expected log names these lines.
#include "sys/sys_fixture.h"

void LEVEL3(const xb::Value& e) { xb::raiseError(e.as<xb::ErrorObject>()); }
void LEVEL2(const xb::Value& e) { LEVEL3(e); }
void LEVEL1(const xb::Value& e) { LEVEL2(e); }
void THREADMAIN(const xb::Value* e, bool* quit) {
  try {
    LEVEL1(*e);
  } catch (const xb::QuitSignal&) {
    *quit = true;
  }
}
