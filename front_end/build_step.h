// QuorvaneBuildStep's run: Quorvane's, for build rules. The header is
// written to a new file of the run's own beside it and moved into place
// only when the run succeeded and the bytes differ, so a header is always
// one complete header, and an unchanged one keeps its time stamp.
#ifndef QUORVANE_BUILD_STEP_H
#define QUORVANE_BUILD_STEP_H

#include "run_report.h"

// `stamp_path`, when not null, is touched after a successful run.
void RunBuildStep(const char* input_path, const char* output_path, const char* stamp_path,
                  RunReport* report);

#endif  // QUORVANE_BUILD_STEP_H
