/*
 * Gives the test folders, each from its environment variable when set, else from the configured
 * build path.
 */
#include "test_files.h"

#include <cstdlib>

namespace test_files {

namespace {

std::string FromEnvironmentOr(const char* name, const char* configured) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset and falls back to the configured folder.
  return value != nullptr && *value != '\0' ? value : configured;
}

}  // namespace

std::string FixtureDir() { return FromEnvironmentOr("QUORVANE_FIXTURE_DIR", QUORVANE_FIXTURE_DIR); }
std::string TestsDir() { return FromEnvironmentOr("QUORVANE_TESTS_DIR", QUORVANE_TESTS_DIR); }
std::string CorpusDir() { return FromEnvironmentOr("QUORVANE_CORPUS_DIR", QUORVANE_CORPUS_DIR); }

}  // namespace test_files
