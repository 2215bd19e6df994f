// The viewer's initial input text and what the viewer makes of it, for the tests of the
// window, the display-free logic and the command line: the text itself, the tree dump (two spaces
// per level, the label, a TAB, the path) and the reformatter's indented and compact layouts.
#pragma once

namespace quillmere::testing {

// The input pane's text when the viewer starts (no final line feed; the line of "key2"
// ends in nine spaces).
inline constexpr char kInitialText[] =
    "{\n"
    "    \"foo\": \"bar\",\n"
    "    \"bar\": {\n"
    "        \"key\": \"value\"\n"
    "    },\n"
    "    \"array\": [10, 20, {\n"
    "        \"key1\": \"value1\",\n"
    "        \"subarray\": [100, 200],\n"
    "        \"key2\": \"value2\"         \n"
    "    }]\n"
    "}";

inline constexpr char kInitialTree[] =
    "$\t$\n"
    "  foo\t$.foo\n"
    "  bar : {}\t$.bar\n"
    "    key\t$.bar.key\n"
    "  array : []\t$.array\n"
    "    Array[0]\t$.array[0]\n"
    "    Array[1]\t$.array[1]\n"
    "    Array[2] : {}\t$.array[2]\n"
    "      key1\t$.array[2].key1\n"
    "      subarray : []\t$.array[2].subarray\n"
    "        Array[0]\t$.array[2].subarray[0]\n"
    "        Array[1]\t$.array[2].subarray[1]\n"
    "      key2\t$.array[2].key2\n";

inline constexpr char kInitialIndented[] =
    "{\n"
    "    \"foo\": \"bar\",\n"
    "    \"bar\": {\n"
    "        \"key\": \"value\"\n"
    "    },\n"
    "    \"array\": [\n"
    "        10,\n"
    "        20,\n"
    "        {\n"
    "            \"key1\": \"value1\",\n"
    "            \"subarray\": [\n"
    "                100,\n"
    "                200\n"
    "            ],\n"
    "            \"key2\": \"value2\"\n"
    "        }\n"
    "    ]\n"
    "}";

inline constexpr char kInitialCompact[] =
    R"({"foo":"bar","bar":{"key":"value"},"array":[10,20,{"key1":"value1","subarray":[100,200],"key2":"value2"}]})";

}  // namespace quillmere::testing
