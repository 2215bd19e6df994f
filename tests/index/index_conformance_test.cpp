// The index against JSONTestSuite's parsing cases: y_ files are JSON, n_ files are not;
// of the i_ files (left to the implementation) it takes the numbers and escaped lone
// surrogates, which RFC 8259's grammar allows, and rejects malformed UTF-8 and other
// encodings. Every index, whole or cut short, is walked to its last node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "index/structural_index.h"

namespace quillmere::index {
namespace {

std::vector<std::filesystem::path> Cases() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(QUILLMERE_CORPUS_DIR) / "conformance" / "test_parsing")) {
    paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads every node of the index with an explicit stack: kinds, spans, texts, names and
// strings. Returns the number of nodes.
std::uint64_t Walk(const TStructuralIndex& index) {
  std::uint64_t nodes = 0;
  TIndexNode root;
  try {
    root = index.Root();
  } catch (const EIndexException&) {
    return 0;  // nothing but white space
  }
  std::vector<TIndexNode> stack{root};
  while (!stack.empty()) {
    const TIndexNode node = stack.back();
    stack.pop_back();
    ++nodes;
    const TByteSpan span = node.Span();
    EXPECT_LE(span.Offset + span.Length, index.Size());
    node.Text(20);
    // A string at the top that the build stopped in has no end to decode up to.
    const bool whole = index.State() == TBuildState::Complete || node.Offset() != root.Offset();
    if (node.Kind() == TNodeKind::String && whole) node.StringValue();
    if (!node.IsContainer()) continue;
    for (const TIndexChild& child : node.Children(0, node.ChildCount())) {
      child.NameText();
      stack.push_back(child.Value);
    }
  }
  return nodes;
}

bool Accepted(const std::string& text) {
  TStructuralIndex index{std::string_view(text)};
  bool accepted = true;
  try {
    index.Build();
  } catch (const EIndexException&) {
    accepted = false;
  }
  Walk(index);
  return accepted;
}

TEST(IndexConformance, AcceptsJsonAndRejectsTheRest) {
  std::size_t files = 0;
  for (const std::filesystem::path& path : Cases()) {
    const std::string name = path.filename().string();
    if (path.extension() != ".json") continue;
    ++files;
    bool expected = name[0] == 'y';
    if (name[0] == 'i') {
      expected = name.starts_with("i_number_") || name.find("surrogate") != std::string::npos ||
                 name == "i_structure_500_nested_arrays.json" ||
                 name == "i_structure_UTF-8_BOM_empty_object.json";
      // Raw bytes of a surrogate are malformed UTF-8, unlike its escape.
      if (name == "i_string_UTF8_surrogate_U+D800.json") expected = false;
    }
    EXPECT_EQ(Accepted(Read(path)), expected) << name;
  }
  EXPECT_GT(files, 300u);
}

// Every prefix of every y_ file: a value or the index's error, and a readable partial index.
TEST(IndexConformance, ReadsEveryPrefix) {
  for (const std::filesystem::path& path : Cases()) {
    if (path.filename().string()[0] != 'y') continue;
    const std::string text = Read(path);
    for (std::size_t n = 0; n < text.size(); ++n) Accepted(text.substr(0, n));
  }
}

}  // namespace
}  // namespace quillmere::index
