#ifndef QUORVANE_TABLE_NAME_H
#define QUORVANE_TABLE_NAME_H

#include <string>

// The output path without its last extension: everything before the last
// '.', unless there is none or it is the first character. Directories stay.
std::string MakeTableName(const std::string& output_path);

// The same for the path's file name alone, after its last '/', '\' or ':',
// and without the trailing dots and spaces Windows drops from a file name
// (on every platform, so a rule names its array alike everywhere): what the
// build step names the array after, whatever folders a build system passes.
std::string MakeFileTableName(const std::string& output_path);

#endif  // QUORVANE_TABLE_NAME_H
