#include "platform/locale_settings.h"

#include <clocale>
#include <mutex>
#include <string>

#include "platform/utf.h"

namespace quillmere {

char16_t LocaleDecimalSeparator() {
  // localeconv fills one static structure; calls from several threads must not overlap.
  static std::mutex lock;
  std::string point;
  {
    std::lock_guard guard(lock);
    const std::lconv* conv = std::localeconv();
    if (conv != nullptr && conv->decimal_point != nullptr) point = conv->decimal_point;
  }
  const std::u16string utf16 = utf::Utf8ToUtf16(point);
  return utf16.size() == 1 ? utf16[0] : u'.';
}

}  // namespace quillmere
