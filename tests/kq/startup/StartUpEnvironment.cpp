// The library starts once for the whole test program, as for the
// application, so that the record actions can be read back from streams.
#include "kq/startup/KqStartUp.h"

#include <gtest/gtest.h>

namespace {

class LibraryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { KqStartUp(); }
    void TearDown() override { KqShutDown(); }
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

} // namespace
