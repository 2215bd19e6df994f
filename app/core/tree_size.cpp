/*
 * Counts the items below `root` without recursion. Each container taken from the stack adds its
 * own row count before its child containers are pushed, so the total can pass `limit` early: with
 * a limit of 10, a root of 4 rows and a child of 8 rows, it returns 11.
 */
#include "app/core/tree_size.h"

#include <vector>

#include "app/core/json_tree_model.h"
#include "model/json_base.h"

namespace quillmere::app {

std::size_t CountItemsUpTo(const json::TJsonBaseObject& root, std::size_t limit) {
  std::size_t count = 0;
  std::vector<const json::TJsonBaseObject*> pending{&root};
  while (!pending.empty()) {
    const json::TJsonBaseObject* container = pending.back();
    pending.pop_back();
    const int rows = container->Count();
    count += static_cast<std::size_t>(rows);
    if (count > limit) return limit + 1;
    for (int row = 0; row < rows; ++row) {
      if (const json::TJsonBaseObject* child = TJsonTreeModel::ChildContainer(*container, row)) {
        pending.push_back(child);
      }
    }
  }
  return count;
}

}  // namespace quillmere::app
