// Objects and class descriptors. Every runtime and toolkit class has a descriptor with its
// name, base class, members and methods; names compare without regard to case. By-name
// access (IsMemberVar, IsMethod, member read/write, method calls) goes through it, so an
// application's own class that declares, say, a `dataLink` member is treated like ours.
#pragma once
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "core/value.h"

namespace xb {

class Object;

// A class as the runtime knows it: its name, base class, members and methods, so objects
// can be asked for members by name and new instances made by class name.
class ClassDesc {
 public:
  // Reads a member of an object.
  using Getter = std::function<Value(Object&)>;
  // Writes a member of an object.
  using Setter = std::function<void(Object&, const Value&)>;
  // A method: gets the object and the arguments, returns the result.
  using Method = std::function<Value(Object&, Args)>;
  // Makes a new instance of the class.
  using Factory = std::function<ObjectRef()>;

  // Registers the class under its name. `init` declares members and methods.
  ClassDesc(std::string name, const ClassDesc* base, const std::function<void(ClassDesc&)>& init = {});
  ClassDesc(const ClassDesc&) = delete;
  ClassDesc& operator=(const ClassDesc&) = delete;

  // The class name.
  const std::string& name() const { return name_; }
  // The base class, null for the root.
  const ClassDesc* base() const { return base_; }
  // True when this class is `name` or derives from it (names compare without case).
  bool isDerivedFrom(std::string_view name) const;

  // A member with accessor functions; a null setter makes it read-only.
  ClassDesc& member(std::string name, Getter get, Setter set = {});
  // A member stored in the object's own table of instance variables (classes made at run time).
  ClassDesc& var(std::string name, Value initial = {});
  // A typed C++ data member. A write by name takes only a value of the member's kind
  // (memberKindError otherwise, the member unchanged); `after` runs after every accepted
  // write, as the C++ code that changes the member does (a part's invalidate for members
  // that change its look).
  template <class C, class T>
  ClassDesc& field(std::string name, T C::*ptr);
  // A member with a function that runs after every accepted write (see above).
  template <class C, class T, class B>
  ClassDesc& field(std::string name, T C::*ptr, void (B::*after)());
  // Declares a method callable by name.
  ClassDesc& method(std::string name, Method m);
  // How `new` makes an instance by class name (ClassDesc::find(...)->create()).
  ClassDesc& factory(Factory f);

  // A member known by name: its getter and setter.
  struct MemberEntry {
    // The member's name.
    std::string name;
    // Reads the member.
    Getter get;
    // Writes the member.
    Setter set;
  };
  // The member of this class or a base class with that name, null when there is none.
  const MemberEntry* findMember(std::string_view name) const;
  // The method of this class or a base class with that name, null when there is none.
  const Method* findMethod(std::string_view name) const;
  std::vector<std::string> memberNames() const;  // own and inherited, declaration order
  // Names of all methods, the base classes' included.
  std::vector<std::string> methodNames() const;
  // Instance variables declared with var(), with their initial values.
  const std::vector<std::pair<std::string, Value>>& vars() const { return vars_; }

  // A new instance (through the factory).
  ObjectRef create() const;
  // The class registered under the name, or null. A class is registered when its
  // descriptor is first made; each library makes all of its own in its register...Classes
  // function (registerCoreClasses, registerUiClasses, ...), which start-up calls.
  static const ClassDesc* find(std::string_view name);

 private:
  std::string name_;
  const ClassDesc* base_;
  std::vector<MemberEntry> members_;
  std::map<std::string, size_t, ILess> memberIndex_;
  std::map<std::string, Method, ILess> methods_;
  std::vector<std::string> methodOrder_;
  std::vector<std::pair<std::string, Value>> vars_;
  Factory factory_;
};

// The base of every runtime object: by-name access to members and methods through its
// class descriptor, and instance variables declared at run time.
class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  // The object's class descriptor.
  virtual const ClassDesc& classDesc() const;
  // The descriptor of Object itself.
  static const ClassDesc& staticClass();

  // The class name.
  const std::string& className() const { return classDesc().name(); }
  // True when the object's class is `name` or derives from it.
  bool isDerivedFrom(std::string_view name) const { return classDesc().isDerivedFrom(name); }

  // By-name access. A missing member or method raises the run-time error for it.
  Value get(std::string_view member);
  void set(std::string_view member, const Value& v);
  Value call(std::string_view method, Args args = {});
  Value call(std::string_view method, std::initializer_list<Value> args) {
    return call(method, Args(args));
  }

  // Instance variables declared with ClassDesc::var.
  Value& var(std::string_view name);

  // A shared handle to this object.
  ObjectRef self() { return shared_from_this(); }
  // A weak handle to this object, for callbacks that must not keep it alive.
  std::weak_ptr<Object> weakSelf() { return weak_from_this(); }

 protected:
  Object() = default;

 private:
  std::map<std::string, Value, ILess> vars_;
  bool varsReady_ = false;
};

// An instance of a class declared at run time: only instance variables and methods of
// its descriptor.
class GenericObject : public Object {
 public:
  // An instance of class `d`.
  explicit GenericObject(const ClassDesc& d) : desc_(d) {}
  // The descriptor given at construction.
  const ClassDesc& classDesc() const override { return desc_; }

 private:
  const ClassDesc& desc_;
};

// Registers the classes of xbrt_core (Object, Error) for lookup by name; idempotent.
void registerCoreClasses();

// True when the object (a value holding one) has a member of that name.
bool IsMemberVar(const Value& obj, std::string_view name);
// True when the object (a value holding one) has a method of that name.
bool IsMethod(const Value& obj, std::string_view name);
// Sends a message by name. NIL or a non-object receiver raises the run-time error for a
// message that cannot be sent; the error block's answer substitutes the result.
Value Send(const Value& receiver, std::string_view method, Args args = {});
Value Send(const Value& receiver, std::string_view method, std::initializer_list<Value> args);
Value GetMember(const Value& receiver, std::string_view member);
void SetMember(const Value& receiver, std::string_view member, const Value& v);

// ---- typed field binding ----
namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
Value toValue(const T& v) {
  if constexpr (IsOptional<T>::value) return v ? toValue(*v) : Value();  // empty: NIL
  else if constexpr (std::is_same_v<T, Value>) return v;
  else if constexpr (std::is_same_v<T, bool>) return Value(v);
  else if constexpr (std::is_arithmetic_v<T>) return Value(static_cast<double>(v));
  else if constexpr (std::is_same_v<T, std::string>) return Value(v);
  else return Value(v);  // shared_ptr of an object, ArrayRef, BlockRef
}
// Whether a value written by name fits a C++ member of type T; `expected` names the kind.
template <class T>
bool fitsKind(const Value& v, const char*& expected) {
  if constexpr (IsOptional<T>::value) {
    // A member that may hold NIL: NIL or the kind of the value inside.
    if (v.isNil()) return true;
    bool fits = fitsKind<typename T::value_type>(v, expected);
    if (!fits) expected = std::is_same_v<typename T::value_type, std::string> ? "a character string or NIL"
                          : std::is_integral_v<typename T::value_type>      ? "a whole number or NIL"
                                                                            : "a value of its kind or NIL";
    return fits;
  } else if constexpr (std::is_same_v<T, Value>) {
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    expected = "a logical value";
    return v.isLogical();
  } else if constexpr (std::is_integral_v<T>) {
    expected = "a whole number";
    if (!v.isNum()) return false;
    double d = v.num();
    return d >= static_cast<double>(std::numeric_limits<T>::min()) &&
           d <= static_cast<double>(std::numeric_limits<T>::max()) && std::floor(d) == d;
  } else if constexpr (std::is_arithmetic_v<T>) {
    expected = "a number";
    return v.isNum();
  } else if constexpr (std::is_same_v<T, std::string>) {
    expected = "a character string";
    return v.isChar();
  } else if constexpr (std::is_same_v<T, ArrayRef>) {
    expected = "an array or NIL";
    return v.isNil() || v.isArray();
  } else if constexpr (std::is_same_v<T, BlockRef>) {
    expected = "a code block or NIL";
    return v.isNil() || v.isBlock();
  } else {
    expected = "an object of the right class or NIL";
    return v.isNil() ||
           (v.isObject() && std::dynamic_pointer_cast<typename T::element_type>(v.object()) != nullptr);
  }
}
// Converts a value to a C++ argument type (numbers, texts, logicals, arrays, objects,
// optionals); see acceptsValue for which values fit.
template <class T>
T fromValue(const Value& v) {
  if constexpr (IsOptional<T>::value) return v.isNil() ? T() : T(fromValue<typename T::value_type>(v));
  else if constexpr (std::is_same_v<T, Value>) return v;
  else if constexpr (std::is_same_v<T, bool>) return v.isTrue();
  else if constexpr (std::is_arithmetic_v<T>) return static_cast<T>(v.num());
  else if constexpr (std::is_same_v<T, std::string>) return v.str();
  else if constexpr (std::is_same_v<T, ArrayRef>) return v.array();
  else if constexpr (std::is_same_v<T, BlockRef>) return v.block();
  else return std::dynamic_pointer_cast<typename T::element_type>(v.object());
}
}  // namespace detail

// Raises the run-time error for a member written by name with a value of the wrong kind,
// naming class, member and value; the caller leaves the member as it was.
void memberKindError(Object& o, std::string_view member, const Value& v, const char* expected);

template <class C, class T>
ClassDesc& ClassDesc::field(std::string name, T C::*ptr) {
  return field(std::move(name), ptr, static_cast<void (C::*)()>(nullptr));
}

template <class C, class T, class B>
ClassDesc& ClassDesc::field(std::string name, T C::*ptr, void (B::*after)()) {
  static_assert(std::is_base_of_v<B, C>);
  std::string key = name;
  return member(
      std::move(name), [ptr](Object& o) { return detail::toValue(static_cast<C&>(o).*ptr); },
      [ptr, after, key](Object& o, const Value& v) {
        const char* expected = "";
        if (!detail::fitsKind<T>(v, expected)) {
          memberKindError(o, key, v, expected);
          return;
        }
        C& c = static_cast<C&>(o);
        c.*ptr = detail::fromValue<T>(v);
        if (after) (c.*after)();
      });
}

// Declares the descriptor hooks of a C++ class; define staticClass() in the .cpp file.
#define XB_CLASS()                                                   \
 public:                                                             \
  static const ::xb::ClassDesc& staticClass();                       \
  const ::xb::ClassDesc& classDesc() const override { return staticClass(); }

}  // namespace xb
