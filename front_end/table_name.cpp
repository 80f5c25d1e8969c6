#include "table_name.h"

std::string MakeTableName(const std::string& output_path) {
  const std::string::size_type last_dot = output_path.rfind('.');
  if (last_dot == std::string::npos || last_dot == 0) return output_path;
  return output_path.substr(0, last_dot);
}

std::string MakeFileTableName(const std::string& output_path) {
  const std::string::size_type separator = output_path.find_last_of("/\\:");
  std::string name =
      separator == std::string::npos ? output_path : output_path.substr(separator + 1);
  // Windows drops trailing dots and spaces from a file name ("dots.h."
  // becomes dots.h); the array is named after the file as it will be.
  const std::string::size_type kept = name.find_last_not_of(". ");
  name.erase(kept == std::string::npos ? 0 : kept + 1);
  return MakeTableName(name);
}
