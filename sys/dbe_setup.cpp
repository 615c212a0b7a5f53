// DBESYS and APPEXIT: the database engines at start-up, the work areas at the end.
#include <string>

#include "core/error.h"
#include "core/settings.h"
#include "db/db.h"
#include "sys/system_procedures.h"
#include "ui/msgbox.h"

using namespace xb;

namespace {

struct EngineRow {
  const char* name;
  bool hidden;  // only a part of the composite engine
};
const EngineRow kEngines[] = {{"DBFDBE", true}, {"NTXDBE", true}, {"DELDBE", false}, {"SDFDBE", false}};

struct BuildRow {
  const char* name;
  int first, second;  // 1-based rows of kEngines
};
const BuildRow kBuilds[] = {{"DBFNTX", 1, 2}};

Value okButton() { return arrayValue({Value("OK")}); }

}  // namespace

void DBESYS() {
  Set(set::kDbOption, Value(1));
  Set(set::kDateFormat, Value(Set(set::kCentury).isTrue() ? "dd.mm.yyyy" : "dd.mm.yy"));
  // A failed engine is reported and start-up goes on without it.
  for (const auto& e : kEngines)
    if (!DbeLoad(e.name, e.hidden)) Alert(Value(std::string(e.name) + " Database-Engine nicht geladen"), okButton());
  for (const auto& b : kBuilds) {
    if (!DbeBuild(b.name, kEngines[b.first - 1].name, kEngines[b.second - 1].name))
      Alert(Value(std::string(b.name) + " Database-Engine;konnte nicht erzeugt werden"), okButton());
  }
}

void APPEXIT() {
  Value previous = ErrorBlock(Value(makeBlock([](Args a) -> Value { Break(a.size() ? a[0] : Value()); })));
  Value areas = WorkSpaceList();
  if (areas.isArray()) {
    for (const Value& area : areas.array()->items()) {
      // One area that cannot be committed or closed keeps no other from being closed;
      // its changes are rolled back so the close cannot fail the same way again.
      recoverable(
          [&] {
            inArea(area, [] { DbCommit(); return Value(); });
            inArea(area, [] { DbCloseArea(); return Value(); });
          },
          [&](const Value&) {
            inArea(area, [] { DBRROLLBACK(); return Value(); });
            inArea(area, [] { DbCloseArea(); return Value(); });
          });
    }
  }
  ErrorBlock(previous);
}
