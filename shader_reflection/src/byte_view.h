// A view of bytes whose reads check their own room. The parsers check every
// offset and count against what is left before they read (and say why
// when it does not fit); the view is the second line. A read it cannot
// serve is a programming error: it stops debug and sanitizer builds at
// once, and in release builds it is written down in the parse's
// ReadOverruns, and the parse that made it fails, so no release build
// turns a missed check into a value that is used.
#ifndef SHADER_REFLECTION_BYTE_VIEW_H
#define SHADER_REFLECTION_BYTE_VIEW_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dxbc_layout.h"
#include "failure_reason.h"

namespace shader_reflection {

// The reads of one parse that did not fit; the parse fails when there was
// one. Shared by a view and every view made from it.
struct ReadOverruns {
  std::size_t count = 0;
  std::size_t first_offset = 0;  // from the start of the view it was made from
};

// True when the parse of `what` made no read that did not fit; otherwise
// false, with `reason` saying where the first one was.
[[nodiscard]] inline bool NoOverruns(const ReadOverruns& overruns, const char* what,
                                     std::string* reason) {
  if (overruns.count == 0) return true;
  return Fail(reason,
              "the reader read outside %s at offset 0x%zx without checking it first (%zu "
              "times); please report this file",
              what, overruns.first_offset, overruns.count);
}

class ByteView {
 public:
  ByteView() = default;
  ByteView(const unsigned char* data, std::size_t size, ReadOverruns* overruns)
      : data_(data), size_(size), overruns_(overruns) {}

  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

  // True when `length` bytes lie at `offset`; cannot overflow.
  bool Fits(std::size_t offset, std::size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  // True when `count` records of `record_size` bytes lie at `offset`:
  // divides the room by the record size instead of multiplying the count.
  bool FitsArray(std::size_t offset, std::size_t count, std::size_t record_size) const {
    return offset <= size_ && count <= (size_ - offset) / record_size;
  }

  // The field of the record that starts at `record`, little-endian. Each
  // width is assembled from its bytes by shifts of fixed size, which
  // compilers turn into one load on little-endian hosts.
  std::uint32_t U32(std::size_t record, layout::Field field) const {
    assert(field.width == 4);
    const unsigned char* at = FieldAt(record, field);
    if (at == nullptr) return 0;
    unsigned char b[4];
    std::memcpy(b, at, 4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  std::uint16_t U16(std::size_t record, layout::Field field) const {
    assert(field.width == 2);
    const unsigned char* at = FieldAt(record, field);
    if (at == nullptr) return 0;
    unsigned char b[2];
    std::memcpy(b, at, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint8_t U8(std::size_t record, layout::Field field) const {
    assert(field.width == 1);
    const unsigned char* at = FieldAt(record, field);
    return at == nullptr ? 0 : *at;
  }

  // The bytes [offset, offset + length), which must be inside.
  const unsigned char* At(std::size_t offset, std::size_t length) const {
    if (Fits(offset, length)) return data_ + offset;
    return Overran(offset);
  }

  // The `length` bytes at `offset` as a view of their own, sharing this
  // view's record of overruns.
  ByteView Sub(std::size_t offset, std::size_t length) const {
    const unsigned char* start = At(offset, length);
    return start == nullptr ? ByteView(nullptr, 0, overruns_) : ByteView(start, length, overruns_);
  }

 private:
  // The field's first byte, or null when it is not inside.
  const unsigned char* FieldAt(std::size_t record, layout::Field field) const {
    if (record <= size_ && Fits(record, field.offset + field.width))
      return data_ + record + field.offset;
    return Overran(record);
  }

  const unsigned char* Overran(std::size_t offset) const {
    assert(false && "a read the parser did not check");
    if (overruns_ != nullptr && overruns_->count++ == 0) overruns_->first_offset = offset;
    return nullptr;
  }

  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  ReadOverruns* overruns_ = nullptr;
};

}  // namespace shader_reflection

#endif  // SHADER_REFLECTION_BYTE_VIEW_H
