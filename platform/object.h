// The root of the platform's polymorphic objects.
//
// Code that accepts "any object" (the logger's object overloads) takes a TObject and
// decides by its dynamic class what it is: a string list, a data table, or something it
// does not know. Classes that want to be recognised there derive from TObject.
#pragma once

namespace quillmere {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  TObject(TObject&&) = default;
  TObject& operator=(TObject&&) = default;
  virtual ~TObject() = default;
};

}  // namespace quillmere
