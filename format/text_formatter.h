// The character-level text formatter and minifier.
//
// These functions lay out JSON-like text without parsing it: they walk the text once,
// track only whether they are inside a string and whether the previous character was a
// backslash (FormatJson also tracks the bracket depth and whether the last structural
// character was a colon), and insert or drop characters accordingly. They accept any
// text - unbalanced brackets, text that is not JSON, empty text - which makes them the
// fallback of the viewer's Format and Minify actions for text the reformatter refuses.
//
// Both FormatJson and MinifyJson first drop every line feed and tab of the text (inside
// strings too). Text up to the first "{" (even one inside a string) is then copied as it
// is; from that "{" on, spaces outside strings are dropped and every colon outside a
// string is written as ": ". FormatJson also breaks the line after "{", "[" and "," and
// before "}" and "]", indenting by the bracket depth a line that starts with an opening
// bracket or a string that does not follow a colon, or with a closing bracket. Numbers
// and literals that start a line are not indented.
//
// All functions are pure: they read their arguments, never change them, keep no state
// between calls and may run on any number of threads at once. Cost: one pass, linear in
// the length of the text plus the indentation written.
//
// Errors: the indentation grows with the square of the nesting depth, so a few hundred
// kilobytes of deeply nested text would lay out to tens of gigabytes. FormatJson and
// MinifyJson therefore raise EOutOfMemory (platform/out_of_memory.h) when their result
// would exceed TextOutputLimit of the text's length; otherwise only a failed allocation
// (std::bad_alloc) can make a function fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere::format {

// `text` repeated `count` times; the empty string when `count` is 0 or negative.
std::u16string RepeatString(std::u16string_view text, std::int32_t count);

// The text laid out with one line per member or element, each level of nesting indented
// by one more copy of `indent` (the viewer passes four spaces).
std::u16string FormatJson(std::u16string_view indent, std::u16string_view text);

// The text with line feeds, tabs and the spaces outside strings removed, and ": " for
// every colon outside a string.
std::u16string MinifyJson(std::u16string_view text);

}  // namespace quillmere::format
