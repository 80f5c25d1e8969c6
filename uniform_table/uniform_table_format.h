// The text of the header, in one place: the writer writes these pieces, and
// the tests build what they expect from them, so a change to the format is
// made here once. The end-to-end corpus test pins every byte of the result
// to the platform tool's own output, so a change here that the platform
// tool would not make fails there.
#ifndef QUORVANE_UNIFORM_TABLE_FORMAT_H
#define QUORVANE_UNIFORM_TABLE_FORMAT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace uniform_table_format {

// A table: kGuard, name, kArrayHead, name, kArrayOpen, the entries, kTail.
inline constexpr char kGuard[] = "#ifndef ";
inline constexpr char kArrayHead[] = "\n\nconst QEX::CAPI::D3D_NS::ShaderBase::Uniform ";
inline constexpr char kArrayOpen[] = "[] =\n{\n";
inline constexpr char kTail[] = "};\n\n#endif\n";

// An entry: kEntryOpen, the variable's name, kEntryKind, kBool or kFloat,
// kEntrySeparator, the offset, kEntrySeparator, the size (both as signed
// 32-bit decimals), kEntryClose.
inline constexpr char kEntryOpen[] = "\t{ \"";
inline constexpr char kEntryKind[] = "\", \tQEX::CAPI::D3D_NS::ShaderBase::";
inline constexpr char kBool[] = "VARTYPE_BOOL";
inline constexpr char kFloat[] = "VARTYPE_FLOAT";
inline constexpr char kEntrySeparator[] = ", ";
inline constexpr char kEntryClose[] = " },\n";

// The kinds of entry a table holds, each written as its enumerator. A kind
// added here without its text in KindText does not compile: the writer is
// built with -Werror=switch, and the switch has no default.
enum class UniformKind { kFloat, kBool };

constexpr std::string_view KindText(UniformKind kind) {
  switch (kind) {
    case UniformKind::kFloat:
      return kFloat;
    case UniformKind::kBool:
      return kBool;
  }
  return {};  // not a kind the enumeration names
}

// A shader with no constant buffer: kNoData and the name, no line end.
inline constexpr char kNoData[] = "// No data available for shader reflection ";

// The same pieces put together, for readers and tests.
inline std::string Head(const std::string& table) {
  return kGuard + table + kArrayHead + table + kArrayOpen;
}
inline std::string Entry(const std::string& name, UniformKind kind, std::int32_t offset,
                         std::int32_t size) {
  return kEntryOpen + name + kEntryKind + std::string(KindText(kind)) + kEntrySeparator +
         std::to_string(offset) + kEntrySeparator + std::to_string(size) + kEntryClose;
}
inline std::string NoData(const std::string& table) { return kNoData + table; }

}  // namespace uniform_table_format

#endif  // QUORVANE_UNIFORM_TABLE_FORMAT_H
