// The files the program writes beside itself go to a folder of this run's
// own (tests/support/scratch_write_folder.h).
#include "tests/support/scratch_write_folder.h"

namespace {
::testing::Environment* const kScratch = ::testing::AddGlobalTestEnvironment(new testing_support::ScratchWriteFolder);
}  // namespace
