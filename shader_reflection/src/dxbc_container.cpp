/*
 * Checks a DXBC container and notes where its first RDEF chunk lies and whether a shader program
 * is present. ParseContainer clears the result, refuses anything shorter than the header, then
 * ParseChunks checks the header, refuses DXIL, verifies the checksum and walks the table of chunk
 * offsets. Every read goes through one ByteView whose overruns are checked only after the walk
 * succeeds. A later RDEF, SHDR or SHEX chunk never replaces the first one found.
 */
#include "dxbc_container.h"

#include "byte_view.h"
#include "dxbc_checksum.h"
#include "dxbc_layout.h"
#include "escaped_text.h"
#include "failure_reason.h"

namespace shader_reflection {
namespace {

namespace container = layout::container;
namespace chunk = layout::chunk;

// A chunk's four-character tag as a reason shows it.
std::string TagText(std::uint32_t tag) {
  // Low byte first, so a tag stored little-endian shows its four characters in file order.
  const char bytes[4] = {static_cast<char>(tag), static_cast<char>(tag >> 8),
                         static_cast<char>(tag >> 16), static_cast<char>(tag >> 24)};
  return ground::EscapedText(std::string_view(bytes, 4), ground::IsPrintableAscii);
}

[[nodiscard]] bool CheckHeader(const ByteView& bytes, std::string* reason) {
  // A size field that differs from the bytes given fails in either direction, so trailing bytes
  // are refused too.
  if (bytes.U32(0, container::kMagic) != container::kMagicValue)
    return Fail(reason, "not a compiled shader: the file does not start with \"DXBC\"");
  const std::uint32_t version = bytes.U32(0, container::kVersion);
  if (version != container::kVersionValue)
    return Fail(reason, "container version %u is not 1", version);
  const std::uint32_t total_size = bytes.U32(0, container::kTotalSize);
  if (total_size != bytes.size())
    return Fail(reason, "container size field says %u bytes but %zu bytes were given", total_size,
                bytes.size());
  return true;
}

bool ChecksumIsZero(const ByteView& bytes) {
  // Runs only after CheckHeader, on a view at least a header long.
  const unsigned char* checksum = bytes.At(container::kChecksum.offset, container::kChecksum.width);
  for (std::size_t i = 0; i < container::kChecksum.width; ++i)
    if (checksum[i] != 0) return false;
  return true;
}

// An all-zero checksum marks a container its writer did not sign, which is
// read; any other value must match, so a corrupt file is never reflected.
[[nodiscard]] bool CheckChecksum(const ByteView& bytes, std::string* reason) {
  if (ChecksumIsZero(bytes)) return true;
  // Hashes the whole container; each word of the result is compared with the matching four-byte
  // little-endian word of the stored checksum.
  const DxbcChecksum computed = ComputeDxbcChecksum(bytes.data(), bytes.size());
  for (std::size_t i = 0; i < computed.size(); ++i) {
    const layout::Field word{container::kChecksum.offset + 4 * i, 4};
    if (bytes.U32(0, word) != computed[i])
      return Fail(reason, "container checksum does not match its contents (the file is corrupt)");
  }
  return true;
}

bool ChunkCountFits(const ByteView& bytes, std::uint32_t chunk_count) {
  // FitsArray divides the room instead of multiplying, so a count near 2^32 cannot wrap the test.
  return bytes.FitsArray(container::kHeaderSize, chunk_count, container::kChunkOffsetSize);
}

std::uint32_t ChunkOffset(const ByteView& bytes, std::uint32_t index) {
  // The index is widened before the multiply, so the product cannot wrap in 32 bits.
  return bytes.U32(container::kHeaderSize + std::size_t{index} * container::kChunkOffsetSize,
                   container::kChunkOffset);
}

// Any chunk tagged DXIL whose header lies inside the container.
bool HasDxilChunk(const ByteView& bytes) {
  // Bad counts and offsets make this return false or skip the chunk rather than fail: ParseChunks
  // reports them with their own reasons afterwards.
  const std::uint32_t chunk_count = bytes.U32(0, container::kChunkCount);
  if (!ChunkCountFits(bytes, chunk_count)) return false;
  for (std::uint32_t i = 0; i < chunk_count; ++i) {
    const std::uint32_t offset = ChunkOffset(bytes, i);
    if (bytes.Fits(offset, chunk::kHeaderSize) && bytes.U32(offset, chunk::kTag) == chunk::kDXIL)
      return true;
  }
  return false;
}

void NoteChunk(std::uint32_t tag, const ByteView& payload, ContainerChunks* chunks) {
  // Only the first RDEF chunk is kept; a duplicate is ignored.
  if (tag == chunk::kRDEF && chunks->rdef == nullptr) {
    chunks->rdef = payload.data();
    chunks->rdef_size = payload.size();
  } else if ((tag == chunk::kSHDR || tag == chunk::kSHEX) && !chunks->has_program) {
    chunks->has_program = true;
    // A payload too short for the version field leaves program_version at its reset value, while
    // has_program is still set.
    if (payload.Fits(0, chunk::kProgramVersion.width))
      chunks->program_version = payload.U32(0, chunk::kProgramVersion);
  }
}

}  // namespace

namespace {

bool ParseChunks(const ByteView& bytes, ContainerChunks* chunks, std::string* reason);

}  // namespace

bool ParseContainer(const unsigned char* data, std::size_t size, ContainerChunks* chunks,
                    std::string* reason) {
  *chunks = ContainerChunks{};
  // Checked before any view is built, so the fixed header fields read by CheckHeader always lie
  // inside.
  if (size < container::kHeaderSize)
    return Fail(reason, "%zu bytes is too short for a compiled shader (at least 32)", size);
  ReadOverruns overruns;
  // The && means an overrun is reported only when the parse itself succeeded; an earlier reason is
  // not overwritten.
  return ParseChunks(ByteView(data, size, &overruns), chunks, reason) &&
         NoOverruns(overruns, "the container", reason);
}

namespace {

bool ParseChunks(const ByteView& bytes, ContainerChunks* chunks, std::string* reason) {
  const std::size_t size = bytes.size();
  if (!CheckHeader(bytes, reason)) return false;
  // Before the checksum: shader model 6 compilers sign their containers
  // differently or not at all, and "not supported" is the useful answer.
  if (HasDxilChunk(bytes))
    return Fail(reason, "DXIL (shader model 6) is not supported; compile for shader model 4 or 5");
  if (!CheckChecksum(bytes, reason)) return false;

  const std::uint32_t chunk_count = bytes.U32(0, container::kChunkCount);
  if (!ChunkCountFits(bytes, chunk_count))
    return Fail(reason, "chunk count %u does not fit in the %zu-byte container", chunk_count, size);
  // Cannot overflow: ChunkCountFits has already shown the offset table fits inside the container.
  const std::size_t first_chunk_start =
      container::kHeaderSize + std::size_t{chunk_count} * container::kChunkOffsetSize;

  for (std::uint32_t i = 0; i < chunk_count; ++i) {
    const std::uint32_t offset = ChunkOffset(bytes, i);
    // An offset into the header or the offset table itself is refused, so a chunk never overlaps
    // them.
    if (offset < first_chunk_start)
      return Fail(reason, "chunk %u: offset 0x%x lies inside the container header", i, offset);
    if (!bytes.Fits(offset, chunk::kHeaderSize))
      return Fail(reason, "chunk %u: offset 0x%x leaves no room for a chunk header", i, offset);
    const std::uint32_t tag = bytes.U32(offset, chunk::kTag);
    const std::uint32_t payload_size = bytes.U32(offset, chunk::kPayloadSize);
    // The sum cannot overflow: the chunk header was just shown to fit at `offset`.
    if (!bytes.Fits(offset + chunk::kHeaderSize, payload_size))
      return Fail(reason,
                  "chunk %u (%s) at offset 0x%x: its %u-byte payload runs past the end "
                  "of the container",
                  i, TagText(tag).c_str(), offset, payload_size);
    // The payload view shares this view's overrun record, so reads through it are counted too.
    NoteChunk(tag, bytes.Sub(offset + chunk::kHeaderSize, payload_size), chunks);
  }

  // Either one suffices; a container with neither is refused here, after every chunk was checked.
  if (chunks->rdef == nullptr && !chunks->has_program)
    return Fail(reason,
                "the container holds neither resource definitions (RDEF) nor a shader "
                "program (SHDR/SHEX): it is not a shader (an effect or a root signature?)");
  return true;
}

}  // namespace

}  // namespace shader_reflection
