// Database sessions: each records the last error number and message of the database layer.
// They are cleared when the next operation of the layer starts and when an error that is
// not the recorded one is raised, so an error handler never attaches a database message
// to an unrelated error.
#pragma once
#include <memory>
#include <string>

#include "core/error.h"
#include "core/object.h"

namespace xb::db {

// A database session: where engine errors of the session are recorded.
class Session : public Object {
  XB_CLASS()
 public:
  // The code and message of the session's last engine error.
  int lastError = 0;
  std::string lastMessage;
  // The error object that recorded lastError: any other error raised clears it.
  std::weak_ptr<const ErrorObject> recordedBy;
  void clear() {
    if (lastError) {
      lastError = 0;
      lastMessage.clear();
    }
  }
};

// The default session, which is also the current one.
Session& defaultSession();

// Registers the classes of xbrt_db for lookup by name; idempotent.
void registerDbClasses();

}  // namespace xb::db
