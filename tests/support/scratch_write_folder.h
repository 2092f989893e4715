#pragma once
// For test executables whose tests run the program's own writers of files
// beside the program (the island packer's "clusters.log" among them): for
// the whole run those files go to a write folder of the run's own, as a
// user's runs write them into the user's copy of the program folder, and
// the folder goes with the run. A test that sets a write folder of its own
// puts this one back afterwards. Register it once per executable:
//   static auto* const kScratch = ::testing::AddGlobalTestEnvironment(new testing_support::ScratchWriteFolder);

#include <gtest/gtest.h>

#include <string>

#include "ClassEngine/asyncwrite.h"
#include "comms/core/cio.h"
#include "tests/support/temp_files.h"

namespace testing_support {

class ScratchWriteFolder : public ::testing::Environment {
public:
    void SetUp() override {
        kept_ = comms::cIO::GetWriteFolder().text ? comms::cIO::GetWriteFolder().text : "";
        folder_ = MakeTempDir("quil_writes_");
        comms::cIO::SetWriteFolder(folder_.c_str());
    }
    void TearDown() override {
        WaitForAsyncWrites();
        comms::cIO::SetWriteFolder(kept_.c_str());
        RemoveTree(folder_);
    }

private:
    std::string kept_, folder_;
};

}  // namespace testing_support
