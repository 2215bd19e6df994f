// Memory streams whose storage is a UTF-8 string or a byte array, so that text written into
// them becomes that string or array without a copy (ToUtf8JSON).
//
// Both start empty. Their storage grows to max(2 x its length, the capacity asked for), so
// the string or array is usually longer than the stream: Size() is the number of bytes
// written, and the user cuts the storage to it (TakeDataString / TakeBytes do that).
#pragma once

#include <cstdint>
#include <string>

#include "model/json_base.h"
#include "platform/stream.h"

namespace quillmere::json {

class TJsonUTF8StringStream final : public TMemoryStream {
 public:
  TJsonUTF8StringStream() = default;
  ~TJsonUTF8StringStream() override { ReleaseMemory(); }

  // The storage, longer than Size() as a rule.
  const std::string& DataString() const noexcept { return FDataString; }
  // The storage cut to Size(); the stream is empty afterwards.
  std::string TakeDataString();
  bool IsUntypedStorage() const noexcept override { return false; }

 protected:
  std::uint8_t* Realloc(std::size_t& new_capacity) override;

 private:
  std::string FDataString;
};

class TJsonBytesStream final : public TMemoryStream {
 public:
  TJsonBytesStream() = default;
  ~TJsonBytesStream() override { ReleaseMemory(); }

  const TBytes& Bytes() const noexcept { return FBytes; }
  TBytes TakeBytes();
  bool IsUntypedStorage() const noexcept override { return false; }

 protected:
  std::uint8_t* Realloc(std::size_t& new_capacity) override;

 private:
  TBytes FBytes;
};

}  // namespace quillmere::json
