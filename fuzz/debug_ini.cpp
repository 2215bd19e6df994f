// The logger's Debug.ini reader: TIniFile over any text, and the reads start-up makes
// from section "Q4LOG". A value read as an integer agrees with ParseIniInteger.
#include "fuzz/fuzz_support.h"
#include "log/ini_file.h"

using namespace quillmere;
using namespace quillmere::log;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TIniFile ini = TIniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  constexpr std::u16string_view kSection = u"Q4LOG";
  for (const std::u16string_view key : {u"EnableDebugLog", u"EnableRunLog", u"VX_EnableSystemLog",
                                        u"DebugLogPath", u"RunLogPath"}) {
    const auto value = ini.Value(kSection, key);
    const std::u16string text = ini.ReadString(kSection, key, u"(default)");
    fuzz::FuzzExpectEqual("ReadString against Value", value ? *value : u"(default)", text);
    const auto number = value ? ParseIniInteger(*value) : std::nullopt;
    const std::int32_t read = ini.ReadInteger(kSection, key, -12345);
    if (number && *number != read) fuzz::FuzzFail("ReadInteger against ParseIniInteger", text, u"");
    if (!number && read != -12345) fuzz::FuzzFail("ReadInteger without integer", text, u"");
    (void)ini.ReadBool(kSection, key, false);
  }
  return 0;
}
