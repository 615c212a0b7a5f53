/*
 * Builds the by-name class descriptors of the three display and multi-line parts, and narrows
 * their init and create to the base arguments. Each staticClass builds its descriptor once, on its
 * first call, from a static local; registerDisplayPartClasses only calls the three so that each
 * descriptor is built. The back-reference members go through backRefMember: reading gives the held
 * object, or NIL once it is gone, and assigning an object holds it weakly.
 */
#include "editfield/display_parts.h"

namespace xb {

const ClassDesc& XbpDispData::staticClass() {
  static const ClassDesc d("XbpDispData", &XbpSle::staticClass(), [](ClassDesc& c) {
    // Declared through backRefMember rather than field, so the controller assigned here is held
    // weakly and reads back as NIL after it is gone.
    backRefMember(c, "dispData", &XbpDispData::dispData);
    c.field("cDispBlock", &XbpDispData::cDispBlock)
        .field("bDispBlock", &XbpDispData::bDispBlock)
        .factory([] { return std::make_shared<XbpDispData>(); });
  });
  return d;
}

Value XbpDispData::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                          const Value& presParam, const Value& visible) {
  // Set before the base create, so the member holds the empty text, not NIL, from creation on. A
  // later assignment of an object replaces it with a weak reference.
  dispData = Value("");
  return XbpSle::create(parent, owner, pos, size, presParam, visible);
}

const ClassDesc& XbpDispStatic::staticClass() {
  static const ClassDesc d("XbpDispStatic", &XbpStatic::staticClass(), [](ClassDesc& c) {
    backRefMember(c, "staticData", &XbpDispStatic::staticData);
    c.field("cDispBlock", &XbpDispStatic::cDispBlock)
        .field("bDispBlock", &XbpDispStatic::bDispBlock)
        .factory([] { return std::make_shared<XbpDispStatic>(); });
  });
  return d;
}

Value XbpDispStatic::init(const Value& parent, const Value& owner, const Value& pos, const Value& size, const Value&,
                          const Value&) {
  // Presentation parameters and visibility are dropped; the base receives four arguments, so its
  // defaults apply.
  return XbpStatic::init(parent, owner, pos, size);
}

Value XbpDispStatic::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                            const Value&, const Value&) {
  return XbpStatic::create(parent, owner, pos, size);
}

const ClassDesc& qelXbpMle::staticClass() {
  static const ClassDesc d("qelXbpMle", &XbpMle::staticClass(), [](ClassDesc& c) {
    backRefMember(c, "controller", &qelXbpMle::controller);
    c.field("lIgnoreKillFocus", &qelXbpMle::lIgnoreKillFocus).factory([] { return std::make_shared<qelXbpMle>(); });
  });
  return d;
}

Value qelXbpMle::init(const Value& parent, const Value& owner, const Value& pos, const Value& size, const Value&,
                      const Value&) {
  // As in XbpDispStatic, only parent, owner, position and size reach the base.
  return XbpMle::init(parent, owner, pos, size);
}

Value qelXbpMle::create(const Value& parent, const Value& owner, const Value& pos, const Value& size, const Value&,
                        const Value&) {
  return XbpMle::create(parent, owner, pos, size);
}

void registerDisplayPartClasses() {
  (void)XbpDispData::staticClass();
  (void)XbpDispStatic::staticClass();
  (void)qelXbpMle::staticClass();
}

}  // namespace xb
