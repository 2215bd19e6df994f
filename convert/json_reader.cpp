/*
 * Rebuilds the reader's position as text from its container stack, outermost first. An object with
 * a member name adds ".name", an array or constructor that has read an element adds "[index]", and
 * other open containers add nothing.
 */
#include "convert/json_reader.h"

#include <string>

namespace quillmere::convert {

TJsonReader::TJsonReader() = default;
TJsonReader::~TJsonReader() = default;

std::u16string TJsonReader::Path() const {
  std::u16string path;
  const std::size_t size = FStack.Size();
  // An object's name ends where the next object's begins; `next_object` only moves
  // forward, so the walk stays linear in the depth.
  std::size_t next_object = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t entry = FStack[i];
    if (TypeOf(entry) == TJsonContainerType::Object) {
      if ((entry & kHasName) == 0) continue;
      if (!path.empty()) path += u'.';
      if (i + 1 == size && FTopNameIsView) {
        path += FTopName;
        continue;
      }
      if (next_object <= i) {
        next_object = i + 1;
        while (next_object < size && TypeOf(FStack[next_object]) != TJsonContainerType::Object) {
          ++next_object;
        }
      }
      // The names lie end to end in FNames, so this one runs from its start to the next object's
      // start, or to the end of FNames.
      const std::size_t start = NameStart(entry);
      const std::size_t end = next_object < size ? NameStart(FStack[next_object]) : FNames.size();
      path.append(FNames, start, end - start);
    } else if (entry >= kPositionOne) {
      path += u'[';
      // The entry holds the count of elements read: after three, (entry >> 2) - 1 is 2, giving
      // "[2]".
      const std::string index = std::to_string((entry >> kPositionShift) - 1);
      path.append(index.begin(), index.end());
      path += u']';
    }
  }
  return path;
}

}  // namespace quillmere::convert
