// The member-name table: the input's lines are names (UTF-8). Each name interned twice,
// in order, must come back as one stored string with its own text, different names as
// different strings; an object with these names as members, parsed, keeps every member
// in order with its name.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "model/json.h"
#include "model/string_intern.h"
#include "platform/utf.h"

using namespace quillmere;
using namespace quillmere::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::u16string> names;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    names.push_back(fuzz::Utf8Text(reinterpret_cast<const std::uint8_t*>(rest.data()),
                                   std::min(end, rest.size())));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }

  TStringIntern table;
  std::map<std::u16string, TJsonString> first;
  for (int round = 0; round < 2; ++round) {
    for (const std::u16string& name : names) {
      const TJsonString interned = table.InternView(name);
      fuzz::FuzzExpectEqual("interned text", name, interned.View());
      if (name.empty()) continue;
      const auto [at, added] = first.emplace(name, interned);
      if (!added && !at->second.SameStorage(interned)) {
        fuzz::FuzzFail("a name seen before is a new string", at->second.View(), interned.View());
      }
    }
  }
  if (static_cast<std::size_t>(table.Count()) != first.size()) {
    fuzz::FuzzFail("names in the table", u"", u"");
  }

  std::u16string text = u"{";
  for (const std::u16string& name : names) {
    text += u'"' + EscapeJsonText(name) + u"\":0,";
  }
  text += u"\"\":1}";
  TJsonObject object;
  object.FromJSON(text);
  if (static_cast<std::size_t>(object.Count()) != names.size() + 1) {
    fuzz::FuzzFail("members parsed", text, object.ToJSON(true).View());
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    fuzz::FuzzExpectEqual("member name", names[i],
                          object.GetName(static_cast<std::int32_t>(i)).View());
  }
  return 0;
}
