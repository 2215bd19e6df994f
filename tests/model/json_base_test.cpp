#include "model/json_base.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "model/json_array.h"
#include "model/json_object.h"
#include "platform/utf.h"

namespace quillmere::json {
namespace {

constexpr int kDepth = 1000000;

// Runs `body` on a thread whose stack is 1 MB, as a worker thread of the viewer might have.
void RunOnSmallStack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1 << 20), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// [[[...]]] nested `depth` times, alternating arrays and objects when `mixed`; the innermost
// container holds a string, so strings are released at the bottom too.
std::unique_ptr<TJsonArray> Deep(int depth, bool mixed) {
  auto root = std::make_unique<TJsonArray>();
  TJsonBaseObject* current = root.get();
  for (int i = 0; i < depth; ++i) {
    const bool object_next = mixed && i % 2 == 0;
    if (current->ContainerKind() == jdtArray) {
      auto* array = static_cast<TJsonArray*>(current);
      array->Add(u"sibling");
      current = object_next ? static_cast<TJsonBaseObject*>(array->AddObject())
                            : static_cast<TJsonBaseObject*>(array->AddArray());
    } else {
      auto* object = static_cast<TJsonObject*>(current);
      object->SetString(u"s"_jl, u"sibling");
      current = object_next ? static_cast<TJsonBaseObject*>(object->GetObject(u"o"_jl))
                            : static_cast<TJsonBaseObject*>(object->GetArray(u"a"_jl));
    }
  }
  if (current->ContainerKind() == jdtArray) static_cast<TJsonArray*>(current)->Add(u"bottom");
  return root;
}

// The nesting depth, walked without recursion.
int DepthOf(const TJsonBaseObject* container) {
  int depth = 0;
  for (;;) {
    const TJsonBaseObject* next = nullptr;
    for (std::int32_t i = 0; i < container->Count() && next == nullptr; ++i) {
      TJsonDataValue* cell =
          container->ContainerKind() == jdtArray
              ? const_cast<TJsonArray*>(static_cast<const TJsonArray*>(container))->GetItem(i)
              : const_cast<TJsonObject*>(static_cast<const TJsonObject*>(container))->GetItem(i);
      next = cell->Container();
    }
    if (next == nullptr) return depth;
    container = next;
    ++depth;
  }
}

class DeepDocumentTest : public ::testing::TestWithParam<bool> {};

TEST_P(DeepDocumentTest, DestroyAssignCloneAndCopyDoNotRecurse) {
  const bool mixed = GetParam();
  RunOnSmallStack([mixed] {
    auto deep = Deep(kDepth, mixed);
    // Clone and Assign.
    std::unique_ptr<TJsonArray> clone = deep->Clone();
    EXPECT_EQ(DepthOf(clone.get()), kDepth);
    TJsonArray assigned;
    assigned.Add(1);
    assigned.Assign(clone.get());
    EXPECT_EQ(DepthOf(&assigned), kDepth);
    // CopyFrom through a handle store.
    TJsonArray holder;
    holder.Add(0);
    holder.SetValue(0, assigned.GetValue(1));
    EXPECT_EQ(DepthOf(&holder), kDepth);
    // Clear, a shrinking capacity, Delete and destruction release it all.
    assigned.Clear();
    EXPECT_EQ(assigned.Count(), 0);
    clone->SetCapacity(1);
    EXPECT_EQ(DepthOf(clone.get()), 0);
    holder.Delete(0);
    deep.reset();
  });
}

INSTANTIATE_TEST_SUITE_P(ArraysAndMixed, DeepDocumentTest, ::testing::Bool());

TEST(TJsonBaseObjectTest, WideAndDeepDocumentsAreReleasedCompletely) {
  // Many siblings that each hold a small tree: the release walk climbs back to each parent.
  auto root = std::make_unique<TJsonObject>();
  for (int i = 0; i < 20000; ++i) {
    // Appended rather than "m" + std::to_string(i): GCC 12 at -O3 takes the insertion that
    // operator+ makes for a false overlap (-Wrestrict).
    std::string name = "m";
    name += std::to_string(i);
    TJsonArray* child = root->GetArray(TJsonString(utf::AsciiToUtf16(name)));
    TJsonObject* grandchild = child->AddObject();
    grandchild->GetArray(u"x"_jl)->Add(u"leaf");
    child->Add(std::int32_t{i});
  }
  std::unique_ptr<TJsonBaseObject> copy = static_cast<TJsonBaseObject&>(*root).Clone();
  EXPECT_EQ(root->Count(), 20000);
  EXPECT_EQ(copy->Count(), root->Count());
  root.reset();
  copy.reset();  // the leak checker of the sanitizer build checks that nothing stays
}

// The strings and containers a reader makes come from a pool of its thread. Parts taken
// out of a document live on after it, wherever it is destroyed; the sanitizer build checks
// that nothing is read after being freed and nothing stays behind.
TEST(TJsonBaseObjectTest, ParsedPartsOutliveTheDocumentAndItsThread) {
  std::string text = "{";
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(i);
    text += "\"m" + n + "\":{\"s\":\"value " + n + " \u00e9\",\"a\":[" + n + ",\"x" + n + "\"]},";
  }
  text += "\"last\":[1,[2,[3]]]}";
  std::unique_ptr<TJsonBaseObject> parsed;
  std::thread reader([&] { parsed = TJsonBaseObject::ParseUtf8(text); });
  reader.join();
  ASSERT_NE(parsed, nullptr);
  auto& document = static_cast<TJsonObject&>(*parsed);

  const TJsonString value = document.GetObject(u"m42"_jl)->GetString(u"s"_jl);
  const TJsonString name = document.GetName(7);
  std::unique_ptr<TJsonObject> member = document.ExtractObject(u"m4999");
  std::unique_ptr<TJsonArray> last = document.ExtractArray(u"last");
  // A container made by the reader grows and shrinks like any other.
  for (int i = 0; i < 100; ++i) last->Add(std::int32_t{i});
  member->GetArray(u"a"_jl)->Clear();
  member->SetString(u"t"_jl, value);
  TJsonArray copy;
  copy.Assign(last.get());

  std::thread destroyer([&] { parsed.reset(); });
  destroyer.join();
  EXPECT_EQ(value, u"value 42 \u00e9");
  EXPECT_EQ(name, u"m7");
  EXPECT_EQ(member->ToJSON().View(),
            u"{\"s\":\"value 4999 \u00e9\",\"a\":[],\"t\":\"value 42 \u00e9\"}");
  EXPECT_EQ(last->Count(), 102);
  EXPECT_EQ(copy.ToJSON(), last->ToJSON());
}

}  // namespace
}  // namespace quillmere::json
