#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

namespace varnel::testing {

// Table cases that carry a `name` print as it and are named by it; bring the
// printer into a test's namespace with `using varnel::testing::operator<<;`.
template <typename Case, typename = decltype(std::declval<const Case&>().name)>
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

} // namespace varnel::testing
