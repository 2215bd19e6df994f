// Parsing a large text on two threads.
//
// ParseInParallel and ParseUtf8InParallel give exactly what TJsonBaseObject::Parse and
// ParseUtf8 give for the same text and progress record: the same document, or the same
// error. A second thread looks, from the middle of the text on, for the start of an
// array's later elements (a comma between "}" or "]" and "{" or "["), reads them to the
// array's end, and the calling thread, which reads the text from its start, takes them
// over when it arrives there and reads on after them. Whether that position was really
// between two elements of an array only the calling thread knows when it gets there; if
// it was not (the comma was inside a string, say), the second thread's work is dropped.
// A tail that ends soon (an inner array) is dropped and the next one tried; after a tail
// that is kept, the second thread looks on from its end for more. Once the
// second thread is done with tails, it writes chunks ahead for the calling thread
// (pool::TChunkSupply) until the parse ends.
//
// Texts shorter than `MinLength` units are parsed on the calling thread alone. An error
// met after the calling thread took a tail over is raised by parsing the text once more
// on the calling thread, so that its line and column are exact. The progress callback is
// called on the calling thread only; its positions count what both threads have read. A
// callback that raises (a cancelled parse) stops both threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "model/json_base.h"
#include "model/json_reader.h"

namespace quillmere::json {

// Below this many units a second thread costs more than it saves.
inline constexpr std::size_t kParallelParseMinLength = 1 << 20;

// With `Unread`, a parse that succeeds also tells where the text after the document
// begins (TJsonUnitReader::UnreadOffset, in units of the text): -1 when only white space
// follows it, or when the text is blank.
std::unique_ptr<TJsonBaseObject> ParseInParallel(std::u16string_view text,
                                                 TJsonReaderProgressRec* progress = nullptr,
                                                 std::size_t min_length = kParallelParseMinLength,
                                                 std::ptrdiff_t* unread = nullptr);
std::unique_ptr<TJsonBaseObject> ParseUtf8InParallel(
    std::string_view text, TJsonReaderProgressRec* progress = nullptr,
    std::size_t min_length = kParallelParseMinLength, std::ptrdiff_t* unread = nullptr);

}  // namespace quillmere::json
