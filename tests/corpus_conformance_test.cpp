// Every shader of the shared corpus, compiled by the platform's own
// compiler, reflects with exactly the variables the compiler's listing
// gives for its first constant buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "dxbc_checksum.h"
#include "shader_reflection/d3d11_shader_reflection.h"
#include "test_files.h"

namespace {

using namespace shader_reflection;

// One top-level variable as the listing gives it: the name with any array suffix cut off, plus the
// offset and size read from its "// Offset:" comment.
struct ListedVariable {
  std::string name;
  UINT offset;
  UINT size;
};

// The listing as parsed. has_buffer stays false unless some line starts with "cbuffer " or
// "tbuffer ".
struct Listing {
  bool has_buffer = false;
  std::string buffer_name;
  std::vector<ListedVariable> variables;
};

// Top-level members are indented by exactly two spaces; a struct's own line
// is its closing "  } name;".
Listing ParseListing(const std::string& text) {
  Listing listing;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("cbuffer ", 0) == 0 || line.rfind("tbuffer ", 0) == 0) {
      listing.has_buffer = true;
      // Both keywords with their space are eight characters, so substr(8) keeps only the buffer's
      // name part.
      listing.buffer_name = line.substr(8);
      continue;
    }
    const auto comment = line.find("// Offset:");
    // Keeps only lines indented by exactly two spaces that carry an offset comment. Struct members
    // indented deeper are skipped, as are declarations without "// Offset:".
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ' ||
        comment == std::string::npos)
      continue;
    const std::string declaration = line.substr(0, line.find(';'));
    // The name is whatever follows the last space or '}' before the semicolon. So "  float
    // Weights[13];" gives "Weights[13]", which the next line cuts to "Weights", and "  } Sun;"
    // gives "Sun".
    std::string name = declaration.substr(declaration.find_last_of(" }") + 1);
    name = name.substr(0, name.find('['));
    unsigned offset = 0, size = 0;
    // Scanning starts at the comment itself. If the pattern does not match, offset and size stay
    // 0.
    std::sscanf(line.c_str() + comment, "// Offset: %u Size: %u", &offset, &size);
    listing.variables.push_back({name, offset, size});
  }
  return listing;
}

class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_files::Exists(test_files::CorpusDir() + "/INDEX.tsv"))
      GTEST_SKIP() << "SKIPPED: no shared corpus at " << test_files::CorpusDir();
  }
};

TEST_F(Corpus, FirstBufferMatchesTheCompilerListing) {
  const std::vector<std::string> names = test_files::CorpusNames();
  // An empty index would let the loop pass without checking anything, so at least one shader is
  // required.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string base = test_files::CorpusDir() + "/" + name;
    const Listing listing = ParseListing(test_files::ReadText(base + ".expected.txt"));
    const std::vector<unsigned char> bytes = test_files::ReadBytes(base + ".cso");
    void* object = nullptr;
    std::string reason;
    ASSERT_EQ(D3DReflectWithReason(bytes.data(), bytes.size(), IID_ID3D11ShaderReflection, &object,
                                   &reason),
              S_OK)
        << reason;
    auto* reflection = static_cast<ID3D11ShaderReflection*>(object);
    // A listed buffer is looked up by its name. With no buffer in the listing, index 0 is
    // requested, and that object's GetDesc must then return E_FAIL.
    ID3D11ShaderReflectionConstantBuffer* buffer =
        listing.has_buffer ? reflection->GetConstantBufferByName(listing.buffer_name.c_str())
                           : reflection->GetConstantBufferByIndex(0);
    D3D11_SHADER_BUFFER_DESC desc{};
    if (!listing.has_buffer) {
      EXPECT_EQ(buffer->GetDesc(&desc), E_FAIL);
    } else {
      ASSERT_EQ(buffer->GetDesc(&desc), S_OK);
      // Matching counts are asserted first, so indexing listing.variables by i below stays in
      // range.
      ASSERT_EQ(desc.Variables, listing.variables.size());
      for (UINT i = 0; i < desc.Variables; ++i) {
        D3D11_SHADER_VARIABLE_DESC variable{};
        ASSERT_EQ(buffer->GetVariableByIndex(i)->GetDesc(&variable), S_OK);
        EXPECT_EQ(variable.Name, listing.variables[i].name);
        EXPECT_EQ(variable.StartOffset, listing.variables[i].offset) << variable.Name;
        EXPECT_EQ(variable.Size, listing.variables[i].size) << variable.Name;
      }
    }
    reflection->Release();
  }
}

// The stored checksums were written by the platform's compiler; between
// them they take both ways of padding the last block.
TEST_F(Corpus, ChecksumMatchesWhatTheCompilerStored) {
  // These record which final-block padding each shader's length needs, so the test can demand both
  // across the corpus.
  bool one_padding_block = false;
  bool two_padding_blocks = false;
  for (const std::string& name : test_files::CorpusNames()) {
    SCOPED_TRACE(name);
    const std::vector<unsigned char> bytes =
        test_files::ReadBytes(test_files::CorpusDir() + "/" + name + ".cso");
    // The stored checksum is read from bytes 4 to 19, so the file must be at least that long; 32
    // bytes is the minimum required.
    ASSERT_GE(bytes.size(), 32u);
    const DxbcChecksum digest = ComputeDxbcChecksum(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < 4; ++i) {
      // Each stored word is little-endian: for i = 0, byte 4 is the lowest byte and byte 7 the
      // highest, and together they must equal digest[0].
      const std::uint32_t stored = static_cast<std::uint32_t>(bytes[4 + 4 * i]) |
                                   static_cast<std::uint32_t>(bytes[5 + 4 * i]) << 8 |
                                   static_cast<std::uint32_t>(bytes[6 + 4 * i]) << 16 |
                                   static_cast<std::uint32_t>(bytes[7 + 4 * i]) << 24;
      EXPECT_EQ(digest[i], stored);
    }
    ((bytes.size() - 20) % 64 <= 55 ? one_padding_block : two_padding_blocks) = true;
  }
  // Both must occur somewhere in the corpus, so neither padding case of the checksum goes
  // untested.
  EXPECT_TRUE(one_padding_block);
  EXPECT_TRUE(two_padding_blocks);
}

}  // namespace
