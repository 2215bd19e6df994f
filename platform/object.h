// The root of the platform's polymorphic objects.
//
// Code that accepts "any object" (the logger's object overloads) takes a TObject and
// decides by its dynamic class what it is: a string list, a data table, or something it
// does not know. Classes that want to be recognised there derive from TObject. Classes
// that publish properties for reflection (platform/reflection.h) override ClassInfo().
#pragma once

#include <string>

namespace quillmere {

class TClassInfo;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  TObject(TObject&&) = default;
  TObject& operator=(TObject&&) = default;
  virtual ~TObject() = default;

  // The published properties of this object's class; null when the class publishes none.
  virtual const TClassInfo* ClassInfo() const noexcept { return nullptr; }
  // The registered class name, else a readable form of the C++ type name
  // ("ns::TFoo"; the compiler's own type name where it is not a plain class name).
  virtual std::u16string ClassName() const;
};

}  // namespace quillmere
