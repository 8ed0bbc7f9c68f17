// Platform services whose results have the same shape on every system.
#include <gtest/gtest.h>

#include "platform/computer_name.h"

namespace launcher {
namespace {

TEST(ComputerName, IsNotEmptyAndHasNoTerminator) {
    std::string name = platform::computerName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace launcher
