// The user's locale settings that the libraries read: the process locale of the C
// library (setlocale), not the C++ global locale.
#pragma once

namespace quillmere {

// The decimal separator of the current LC_NUMERIC locale (localeconv); "." when the
// locale's separator is not one UTF-16 character. Calls from several threads are
// serialised; must not run while another thread calls setlocale.
char16_t LocaleDecimalSeparator();

}  // namespace quillmere
