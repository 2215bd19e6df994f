// Applying an RFC 6902 JSON Patch (add, remove, replace, move, copy, test) to a document of
// the model, with RFC 6901 pointers.
//
// The patch is atomic: it is applied to a copy, which replaces the document only when every
// operation succeeded. An operation that fails raises EJsonPatchError naming its index in
// the patch (from 0), for example "operation 3: path not found: /a/b". A pointer into an
// object reaches the first member of its name; "-" as the last step of `add` is the end of an
// array. The document stays an object or an array: an operation that would make the whole
// document another value fails.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "model/json.h"
#include "platform/exception.h"

namespace quillmere::diff {

class EJsonPatchError : public Exception {
 public:
  using Exception::Exception;
};

// The document `document` with `patch` applied (an array of operation objects).
std::unique_ptr<json::TJsonBaseObject> ApplyPatch(const json::TJsonBaseObject& document,
                                                  const json::TJsonBaseObject& patch);

// Applies `patch` to `document`, which is replaced only when all operations succeed.
void ApplyPatchInPlace(std::unique_ptr<json::TJsonBaseObject>& document,
                       const json::TJsonBaseObject& patch);

}  // namespace quillmere::diff
