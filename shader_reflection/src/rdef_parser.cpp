#include "rdef_parser.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

#include "byte_view.h"
#include "dxbc_layout.h"
#include "failure_reason.h"
#include "flat_index.h"
#include "prefault.h"
#include "struct_cycles.h"

namespace shader_reflection {
namespace {

namespace rdef = layout::rdef;

// Names at least this long are remembered once checked; shorter ones are
// scanned again by each record that points into them, which bounds that
// work by this length per record.
constexpr std::size_t kRememberedNameLength = 32;

struct RecordSizes {
  std::size_t binding;
  std::size_t variable;
  std::size_t type;
};

// Where a record sits, as a chain read outwards: "member 1 of variable 3 of
// constant buffer 'Params'". Built on the stack, put into words only when a
// check fails, so the common path allocates nothing.
struct Where {
  const char* kind;
  std::uint32_t index;
  const char* name;  // may be null
  const Where* parent;

  std::string Describe() const {
    std::string text = std::string(kind) + " " + std::to_string(index);
    if (name != nullptr) text += " '" + ReadableName(name) + "'";
    if (parent != nullptr) text += " of " + parent->Describe();
    return text;
  }
};

class RdefParser {
 public:
  RdefParser(const ByteView& rdef, ParsedRdef* parsed, std::string* reason,
             const RdefLimits& limits)
      : bytes_(rdef), parsed_(parsed), reason_(reason), limits_(limits) {}

  [[nodiscard]] bool Parse() {
    const bool parsed = ParseHeader() && ParseBindings() && ParseBuffers();
    parsed_->work = work_;
    return parsed;
  }

 private:
  // The small records below (and the index's and the cycle walk's) have
  // constructors so that they are built in place: pushed as braced
  // temporaries instead, structs nested 31,600 deep reflect a third slower.
  struct MemberSpan {
    MemberSpan(std::size_t b, std::size_t e) : begin(b), end(e) {}
    std::size_t begin;
    std::size_t end;
  };
  static constexpr std::uint32_t kNotFound = 0xFFFFFFFF;
  struct TypeRecord {
    TypeRecord(std::uint32_t at, std::uint32_t member_array, std::uint32_t variable)
        : offset(at), members(member_array), first_variable(variable) {}
    std::uint32_t offset;                   // of the type record
    std::uint32_t members;                  // offset of its member records
    std::uint32_t first_variable;           // index of the variable that first reached it
    std::uint32_t first_found = kNotFound;  // of its first member record
  };

  // A NUL-terminated name inside the chunk, or null after a failure reason
  // that says where the name was expected. Many records may point into one
  // long name, so a long name's bytes are scanned once: known_names_ maps
  // the NUL of each long name already checked to the lowest offset checked
  // up to it. Short names, nearly all of them, are cheaper to scan again
  // than to remember.
  [[nodiscard]] const char* ReadName(std::uint32_t offset, const Where& at, const char* what) {
    ++work_;
    if (offset >= bytes_.size()) {
      Fail(reason_, "%s: %s offset 0x%x is outside the RDEF chunk", at.Describe().c_str(), what,
           offset);
      return nullptr;
    }
    if (known_names_.empty() && IsShortName(offset))
      return reinterpret_cast<const char*>(bytes_.At(offset, 1));
    std::size_t nul = 0;
    if (!FindNameEnd(offset, at, what, &nul)) return nullptr;
    return reinterpret_cast<const char*>(bytes_.At(offset, nul - offset + 1));
  }

  // The position of the NUL that ends the name at `offset` (inside the chunk),
  // scanning only the bytes no earlier name has covered.
  [[nodiscard]] bool FindNameEnd(std::uint32_t offset, const Where& at, const char* what,
                                 std::size_t* nul) {
    const auto next = known_names_.lower_bound(offset);
    if (next != known_names_.end() && next->second <= offset) {
      *nul = next->first;
      return true;
    }
    const std::size_t scan_end = next != known_names_.end() ? next->second : bytes_.size();
    const unsigned char* scan = bytes_.At(offset, scan_end - offset);
    const void* found = std::memchr(scan, 0, scan_end - offset);
    work_ += found == nullptr
                 ? scan_end - offset
                 : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - scan) + 1;
    if (found != nullptr) {
      const auto p =
          offset + static_cast<std::size_t>(static_cast<const unsigned char*>(found) - scan);
      if (p - offset >= kRememberedNameLength) known_names_.emplace(p, offset);
      *nul = p;
      return true;
    }
    if (next == known_names_.end())
      return Fail(reason_, "%s: %s at offset 0x%x has no terminating NUL inside the RDEF chunk",
                  at.Describe().c_str(), what, offset);
    next->second = offset;  // runs on into a name already checked
    *nul = next->first;
    return true;
  }

  // Most names are a few bytes long and no long name has been seen: the
  // NUL that ends one is found within a few bytes, without a lookup. True
  // when it lies within the first kRememberedNameLength bytes.
  bool IsShortName(std::uint32_t offset) const {
    const std::size_t room = bytes_.size() - offset;
    const std::size_t scan = room < kRememberedNameLength ? room : kRememberedNameLength;
    const unsigned char* name = bytes_.At(offset, scan);
    return std::memchr(name, 0, scan) != nullptr;
  }

  // The bytes of one record, already checked to fit, as a view of their
  // own: each field read then checks only that it lies inside the record.
  ByteView RecordAt(std::size_t record, std::size_t size) const { return bytes_.Sub(record, size); }

  [[nodiscard]] bool ParseHeader() {
    if (!bytes_.Fits(0, rdef::kHeaderSizeSM4))
      return Fail(reason_, "RDEF chunk of %zu bytes is shorter than its 28-byte header",
                  bytes_.size());
    parsed_->minor_version = bytes_.U8(0, rdef::kMinorVersion);
    parsed_->major_version = bytes_.U8(0, rdef::kMajorVersion);
    parsed_->program_type = bytes_.U16(0, rdef::kProgramType);
    parsed_->compile_flags = bytes_.U32(0, rdef::kCompileFlags);
    if (parsed_->major_version != 4 && parsed_->major_version != 5)
      return Fail(reason_, "RDEF target %u.%u is not shader model 4 or 5", parsed_->major_version,
                  parsed_->minor_version);
    sizes_ = RecordSizes{layout::binding::kRecordSizeSM50, layout::variable::kRecordSizeSM4,
                         layout::type::kRecordSizeSM4};
    if (parsed_->major_version == 5 && !ParseRd11()) return false;
    return ParseCreator();
  }

  [[nodiscard]] bool ParseRd11() {
    if (!bytes_.Fits(0, rdef::kHeaderSizeSM5))
      return Fail(reason_,
                  "RDEF chunk of %zu bytes is shorter than its 60-byte shader model 5 "
                  "header",
                  bytes_.size());
    const std::uint32_t magic = bytes_.U32(0, rdef::kRd11Magic);
    if (magic != rdef::kRd11MagicSM50 && magic != rdef::kRd11MagicSM51)
      return Fail(reason_, "RDEF: shader model 5 header magic 0x%08x is not RD11", magic);
    struct Expected {
      layout::Field field;
      const char* what;
      std::size_t value;
    };
    const Expected expected[] = {
        {rdef::kRd11HeaderSize, "header size", rdef::kHeaderSizeSM5},
        {rdef::kRd11BufferRecordSize, "constant buffer record size", layout::buffer::kRecordSize},
        {rdef::kRd11VariableRecordSize, "variable record size", layout::variable::kRecordSizeSM5},
        {rdef::kRd11TypeRecordSize, "type record size", layout::type::kRecordSizeSM5},
        {rdef::kRd11MemberRecordSize, "struct member record size", layout::member::kRecordSize},
    };
    for (const Expected& e : expected) {
      const std::uint32_t value = bytes_.U32(0, e.field);
      if (value != e.value)
        return Fail(reason_, "RDEF: %s is %u, expected %zu", e.what, value, e.value);
    }
    const std::uint32_t binding_size = bytes_.U32(0, rdef::kRd11BindingRecordSize);
    if (binding_size != layout::binding::kRecordSizeSM50 &&
        binding_size != layout::binding::kRecordSizeSM51)
      return Fail(reason_, "RDEF: binding record size is %u, expected 32 or 40", binding_size);
    sizes_ =
        RecordSizes{binding_size, layout::variable::kRecordSizeSM5, layout::type::kRecordSizeSM5};
    sm5_variables_ = true;
    return true;
  }

  [[nodiscard]] bool ParseCreator() {
    const std::uint32_t offset = bytes_.U32(0, rdef::kCreatorOffset);
    if (offset == 0) return true;
    if (offset >= bytes_.size() || std::memchr(bytes_.At(offset, bytes_.size() - offset), 0,
                                               bytes_.size() - offset) == nullptr)
      return Fail(reason_, "RDEF: creator string at offset 0x%x does not end inside the chunk",
                  offset);
    parsed_->creator = reinterpret_cast<const char*>(bytes_.At(offset, 1));
    return true;
  }

  [[nodiscard]] bool ParseBindings() {
    const std::uint32_t count = bytes_.U32(0, rdef::kBindingCount);
    const std::uint32_t offset = bytes_.U32(0, rdef::kBindingArrayOffset);
    if (count == 0) return true;
    if (!bytes_.FitsArray(offset, count, sizes_.binding))
      return Fail(reason_,
                  "RDEF: %u resource bindings of %zu bytes at offset 0x%x do not fit "
                  "in the %zu-byte chunk",
                  count, sizes_.binding, offset, bytes_.size());
    if (count > limits_.max_bindings)
      return Fail(reason_, "RDEF: %u resource bindings is more than the %u a shader may declare",
                  count, limits_.max_bindings);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t record = offset + i * sizes_.binding;
      const Where at{"resource binding", i, nullptr, nullptr};
      if (ReadName(bytes_.U32(record, layout::binding::kName), at, "name") == nullptr) return false;
    }
    parsed_->binding_count = count;
    return true;
  }

  [[nodiscard]] bool ParseBuffers() {
    const std::uint32_t count = bytes_.U32(0, rdef::kBufferCount);
    const std::uint32_t offset = bytes_.U32(0, rdef::kBufferArrayOffset);
    if (count == 0) return true;
    if (!bytes_.FitsArray(offset, count, layout::buffer::kRecordSize))
      return Fail(reason_,
                  "RDEF: %u constant buffers of 24 bytes at offset 0x%x do not fit in "
                  "the %zu-byte chunk",
                  count, offset, bytes_.size());
    if (count > limits_.max_buffers)
      return Fail(reason_, "RDEF: %u constant buffers is more than the %u a shader may declare",
                  count, limits_.max_buffers);
    parsed_->buffers.reserve(count);
    parsed_->variables.reserve(DeclaredVariableCount(offset, count));
    ground::PrefaultForWriting(parsed_->variables.data(),
                               parsed_->variables.capacity() * sizeof(ParsedVariable));
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!ParseBuffer(i, offset + i * layout::buffer::kRecordSize)) return false;
    }
    LayOutMembers();
    return CheckForStructsThatContainThemselves();
  }

  // How many variable records the chunk holds side by side. A compiler
  // writes each buffer's records once, so its buffers never declare more;
  // buffers that share records could otherwise multiply the work.
  std::size_t VariableRoom() const { return bytes_.size() / sizes_.variable; }

  // The number of variables the buffers declare, so they are stored in one
  // block without regrowing. Counts that will fail their checks add nothing,
  // so a lying header cannot make the reserve larger than the chunk allows.
  std::size_t DeclaredVariableCount(std::uint32_t array, std::uint32_t count) const {
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t record = array + i * layout::buffer::kRecordSize;
      const std::uint32_t variables = bytes_.U32(record, layout::buffer::kVariableCount);
      const std::uint32_t variable_array = bytes_.U32(record, layout::buffer::kVariableArrayOffset);
      if (bytes_.FitsArray(variable_array, variables, sizes_.variable)) total += variables;
    }
    return total < VariableRoom() ? total : VariableRoom();
  }

  [[nodiscard]] bool ParseBuffer(std::uint32_t index, std::size_t record) {
    ParsedBuffer buffer{};
    DecodeBuffer(bytes_, record, &buffer);
    ++work_;
    buffer.name = ReadName(bytes_.U32(record, layout::buffer::kName),
                           Where{"constant buffer", index, nullptr, nullptr}, "name");
    if (buffer.name == nullptr) return false;
    const Where at{"constant buffer", index, buffer.name, nullptr};
    buffer.first_variable = static_cast<std::uint32_t>(parsed_->variables.size());

    const std::uint32_t array = bytes_.U32(record, layout::buffer::kVariableArrayOffset);
    if (buffer.variable_count != 0 &&
        !bytes_.FitsArray(array, buffer.variable_count, sizes_.variable))
      return Fail(reason_,
                  "%s: %u variables of %zu bytes at offset 0x%x do not fit in the "
                  "%zu-byte RDEF chunk",
                  at.Describe().c_str(), buffer.variable_count, sizes_.variable, array,
                  bytes_.size());
    if (buffer.variable_count > VariableRoom() - parsed_->variables.size())
      return Fail(reason_,
                  "%s: the buffers declare more variables in all than the %zu records of %zu "
                  "bytes the %zu-byte RDEF chunk holds",
                  at.Describe().c_str(), VariableRoom(), sizes_.variable, bytes_.size());
    parsed_->buffers.push_back(buffer);
    for (std::uint32_t i = 0; i < buffer.variable_count; ++i) {
      const Where variable_at{"variable", i, nullptr, &at};
      if (!ParseVariable(variable_at, array + i * sizes_.variable)) return false;
    }
    return true;
  }

  [[nodiscard]] bool ParseVariable(const Where& at, std::size_t record) {
    // Filled in place: a record built aside and copied in costs a stall
    // per variable, which a large buffer feels.
    ParsedVariable& variable = parsed_->variables.emplace_back();
    const ByteView fields = RecordAt(record, sizes_.variable);
    VariableExtras extras;
    const bool has_slots = DecodeVariable(fields, 0, sm5_variables_, &variable, &extras);
    ++work_;
    variable.name = fields.U32(0, layout::variable::kName);
    if (ReadName(variable.name, at, "name") == nullptr) return false;
    const std::uint32_t default_offset = fields.U32(0, layout::variable::kDefaultValueOffset);
    if (default_offset != 0) {
      if (!bytes_.Fits(default_offset, variable.size))
        return Fail(reason_,
                    "%s: default value of %u bytes at offset 0x%x is outside the RDEF "
                    "chunk",
                    at.Describe().c_str(), variable.size, default_offset);
      extras.default_value = bytes_.At(default_offset, variable.size);
    }
    if (has_slots || extras.default_value != nullptr) {
      variable.extras = static_cast<std::uint32_t>(parsed_->variable_extras.size());
      parsed_->variable_extras.push_back(extras);
    }
    return FindType(fields.U32(0, layout::variable::kTypeOffset), at, &variable.type);
  }

  // The type at `offset` and everything below it. A type record is decoded
  // once, however many variables and members refer to it; the types it
  // brings in are appended after it and read in turn, so nothing recurses.
  [[nodiscard]] bool FindType(std::uint32_t offset, const Where& at, std::uint32_t* index) {
    bool added = false;
    if (!TypeAt(offset, at, index, &added)) return false;
    if (!added) return true;
    for (std::size_t next = *index; next < parsed_->types.size(); ++next) {
      if (!AddMembersOf(static_cast<std::uint32_t>(next), at)) return false;
    }
    return true;
  }

  // The index of the type record at `offset`, read and appended when it is
  // new (`*added`); its members come later.
  [[nodiscard]] bool TypeAt(std::uint32_t offset, const Where& at, std::uint32_t* index,
                            bool* added) {
    const auto next = static_cast<std::uint32_t>(parsed_->types.size());
    *index = type_index_.FindOrInsert(offset, next);
    *added = *index == next;
    return !*added || AddType(offset, at);
  }

  // Reads the type record at `offset` and appends it.
  [[nodiscard]] bool AddType(std::uint32_t offset, const Where& at) {
    if (!bytes_.Fits(offset, sizes_.type))
      return Fail(reason_, "%s: type record offset 0x%x is outside the RDEF chunk",
                  at.Describe().c_str(), offset);
    ParsedType& type = parsed_->types.emplace_back();
    const ByteView fields = RecordAt(offset, sizes_.type);
    DecodeType(fields, 0, &type);
    ++work_;
    if (sizes_.type == layout::type::kRecordSizeSM5) {
      const std::uint32_t name_offset = fields.U32(0, layout::type::kNameOffset);
      if (name_offset != 0) {
        type.name = ReadName(name_offset, at, "type name");
        if (type.name == nullptr) return false;
      }
    }
    const std::uint32_t members = fields.U32(0, layout::type::kMemberArrayOffset);
    if (type.member_count != 0 &&
        !bytes_.FitsArray(members, type.member_count, layout::member::kRecordSize))
      return Fail(reason_, "%s: %u struct members at offset 0x%x do not fit in the RDEF chunk",
                  at.Describe().c_str(), type.member_count, members);
    // Types are reached only from the variable being read, the last one.
    type_records_.emplace_back(offset, members,
                               static_cast<std::uint32_t>(parsed_->variables.size() - 1));
    return true;
  }

  // Decodes the member records of type `index` that no other type's
  // members covered yet, and adds the types they name.
  [[nodiscard]] bool AddMembersOf(std::uint32_t index, const Where& at) {
    const std::uint32_t count = parsed_->types[index].member_count;
    const std::uint32_t array = type_records_[index].members;
    if (count == 0) return true;
    uncovered_.clear();
    if (!CoverMembers(array, count, at)) return false;
    // Where its first record lands, when it is found now.
    if (!uncovered_.empty() && uncovered_[0].begin == array)
      type_records_[index].first_found = static_cast<std::uint32_t>(member_offsets_.size());
    for (const MemberSpan& span : uncovered_) {
      for (std::size_t record = span.begin; record < span.end;
           record += layout::member::kRecordSize) {
        const auto place =
            static_cast<std::uint32_t>((record - array) / layout::member::kRecordSize);
        const Where member_at{"member", place, nullptr, &at};
        ParsedMember& member = parsed_->members.emplace_back();
        const ByteView fields = RecordAt(record, layout::member::kRecordSize);
        DecodeMember(fields, 0, &member);
        ++work_;
        member.name = ReadName(fields.U32(0, layout::member::kName), member_at, "name");
        if (member.name == nullptr) return false;
        const std::uint32_t type = fields.U32(0, layout::member::kTypeOffset);
        bool added = false;
        if (!TypeAt(type, member_at, &member.type, &added)) return false;
        if (!member_offsets_.empty() && record < member_offsets_.back())
          members_out_of_order_ = true;
        member_offsets_.push_back(static_cast<std::uint32_t>(record));
      }
    }
    return true;
  }

  // Marks the member records [array, array + count * 12) as covered and
  // puts the spans not covered before in uncovered_. Records of different
  // types may be shared, but only record for record: member records that
  // overlap out of step are refused, so no byte starts more than one record.
  [[nodiscard]] bool CoverMembers(std::uint32_t array, std::uint32_t count, const Where& at) {
    const std::size_t begin = array;
    const std::size_t end = begin + std::size_t{count} * layout::member::kRecordSize;
    // A span past every span covered so far (member arrays met in file
    // order) is new whole, found without a search. Buys 6% of reflecting
    // structs nested 31,600 deep (time, interleaved medians; 9.6% of its
    // instructions).
    if (!covered_.empty()) {
      const auto last = std::prev(covered_.end());
      if (begin >= last->second) {
        uncovered_.emplace_back(begin, end);
        if (begin == last->second) {
          last->second = end;
        } else {
          covered_.emplace_hint(covered_.end(), begin, end);
        }
        return true;
      }
    }
    auto it = covered_.upper_bound(begin);
    if (it != covered_.begin() && std::prev(it)->second >= begin) --it;
    std::size_t cursor = begin;
    std::size_t merged_end = end;
    auto kept = covered_.end();  // the one that starts first, extended in place
    while (it != covered_.end() && it->first <= end) {
      const std::size_t apart = it->first > begin ? it->first - begin : begin - it->first;
      if (apart % layout::member::kRecordSize != 0 && it->first < end && it->second > begin)
        return Fail(reason_,
                    "%s: struct members at offset 0x%zx overlap the struct members at offset "
                    "0x%zx out of step",
                    at.Describe().c_str(), begin, it->first);
      if (it->first > cursor) uncovered_.emplace_back(cursor, it->first);
      if (it->second > cursor) cursor = it->second;
      if (it->second > merged_end) merged_end = it->second;
      if (kept == covered_.end() && it->first <= begin) {
        kept = it++;
      } else {
        it = covered_.erase(it);
      }
    }
    if (cursor < end) uncovered_.emplace_back(cursor, end);
    if (kept != covered_.end()) {
      kept->second = merged_end;
    } else {
      covered_.emplace_hint(it, begin, merged_end);
    }
    return true;
  }

  // Puts the members in record order, where each type's members follow its
  // first, and points each type at its first. Compilers write them in the
  // order they are found, so sorting and searching are rarely needed.
  // Taking the first found buys 22% of reflecting structs nested 31,600
  // deep (instructions, against a search per type).
  void LayOutMembers() {
    if (members_out_of_order_) SortMembersByRecord();
    for (std::size_t t = 0; t < parsed_->types.size(); ++t) {
      if (parsed_->types[t].member_count == 0) continue;
      const TypeRecord& record = type_records_[t];
      if (!members_out_of_order_ && record.first_found != kNotFound) {
        parsed_->types[t].first_member = record.first_found;
        continue;
      }
      const auto first =
          std::lower_bound(member_offsets_.begin(), member_offsets_.end(), record.members);
      parsed_->types[t].first_member = static_cast<std::uint32_t>(first - member_offsets_.begin());
    }
    member_offsets_ = std::vector<std::uint32_t>();
  }

  void SortMembersByRecord() {
    std::vector<std::uint32_t> order(member_offsets_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
      return member_offsets_[a] < member_offsets_[b];
    });
    std::vector<ParsedMember> members(order.size());
    std::vector<std::uint32_t> offsets(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      members[i] = parsed_->members[order[i]];
      offsets[i] = member_offsets_[order[i]];
    }
    parsed_->members = std::move(members);
    member_offsets_ = std::move(offsets);
  }

  [[nodiscard]] bool CheckForStructsThatContainThemselves() {
    const std::uint32_t type = FindSelfContainingType(parsed_->types, parsed_->members);
    return type == kNoSelfContainingType || ReportSelfContaining(type);
  }

  [[nodiscard]] bool ReportSelfContaining(std::uint32_t type) {
    const std::uint32_t variable = type_records_[type].first_variable;
    const std::vector<ParsedBuffer>& buffers = parsed_->buffers;
    // The buffer whose variables hold it: the last that starts at or before it.
    const auto after = std::upper_bound(buffers.begin(), buffers.end(), variable,
                                        [](std::uint32_t index, const ParsedBuffer& buffer) {
                                          return index < buffer.first_variable;
                                        });
    const auto buffer_index = static_cast<std::uint32_t>(after - buffers.begin() - 1);
    const ParsedBuffer& buffer = buffers[buffer_index];
    const Where buffer_at{"constant buffer", buffer_index, buffer.name, nullptr};
    const Where at{"variable", variable - buffer.first_variable, nullptr, &buffer_at};
    return Fail(reason_, "%s: struct type at offset 0x%x contains itself", at.Describe().c_str(),
                type_records_[type].offset);
  }

  ByteView bytes_;
  ParsedRdef* parsed_;
  std::string* reason_;
  RdefLimits limits_;
  RecordSizes sizes_{};
  bool sm5_variables_ = false;
  std::map<std::size_t, std::size_t> known_names_;  // NUL position -> lowest checked start
  std::uint64_t work_ = 0;                          // ParsedRdef::work
  RecordIndex type_index_;                          // type record offset -> index
  std::vector<TypeRecord> type_records_;            // by type index
  std::vector<std::uint32_t> member_offsets_;       // record of each member, until laid out
  std::map<std::size_t, std::size_t> covered_;      // member records decoded: begin -> end
  std::vector<MemberSpan> uncovered_;               // CoverMembers' result
  bool members_out_of_order_ = false;
};

}  // namespace

bool ParseRdef(const unsigned char* rdef, std::size_t size, ParsedRdef* parsed, std::string* reason,
               const RdefLimits& limits) {
  *parsed = ParsedRdef{};
  parsed->bytes = rdef;
  ReadOverruns overruns;
  return RdefParser(ByteView(rdef, size, &overruns), parsed, reason, limits).Parse() &&
         NoOverruns(overruns, "the RDEF chunk", reason);
}

}  // namespace shader_reflection
