/*
 * Tests two ways of turning an output path into a table name, each against a table of paths and
 * expected names. MakeTableName drops only the last extension and keeps folders; MakeFileTableName
 * keeps only the file name, split at a slash, backslash or drive colon, with trailing dots and
 * spaces trimmed.
 */
#include "table_name.h"

#include <gtest/gtest.h>

namespace {

// In "..\\out\\noext" the last dot is the second leading one, so the result is "."; a lone leading
// dot, as in ".hidden", is kept.
TEST(MakeTableName, DropsOnlyTheLastExtensionAndKeepsEverythingElse) {
  const struct {
    const char* output_path;
    const char* table_name;
  } cases[] = {
      {"simple_ps_refl.h", "simple_ps_refl"},
      {"a.b.c", "a.b"},
      {"noext", "noext"},
      {".hidden", ".hidden"},
      {"out\\simple.h", "out\\simple"},
      {"out/simple.h", "out/simple"},
      {"..\\out\\noext", "."},
      {"C:\\My Shaders\\Blur.PS.h", "C:\\My Shaders\\Blur.PS"},
      {"trailing.", "trailing"},
      {"", ""},
  };
  // Streaming the path names which case failed.
  for (const auto& c : cases)
    EXPECT_EQ(MakeTableName(c.output_path), c.table_name) << c.output_path;
}

// The build step's name: the file name alone, whatever separates folders
// on any system, named as Windows will name the file.
TEST(MakeFileTableName, TakesTheFileNameAsTheSystemWillGiveIt) {
  // "dots.h. . " loses its trailing ". . " first, leaving "dots.h", and then ".h".
  const struct {
    const char* output_path;
    const char* table_name;
  } cases[] = {
      {"simple_ps_refl.h", "simple_ps_refl"},
      {"out/tables/sky_refl.h", "sky_refl"},
      {"out\\tables\\sky_refl.h", "sky_refl"},
      {"C:sky_refl.h", "sky_refl"},
      {"C:\\My Shaders\\Blur.PS.h", "Blur.PS"},
      {"dots.h.", "dots"},
      {"dots.h. . ", "dots"},
      {"out/noext", "noext"},
      {"out/.hidden", ".hidden"},
      {"out/", ""},
      {"...", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeFileTableName(c.output_path), c.table_name) << c.output_path;
}

}  // namespace
