// Names each case of a parameterised test by its name field.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& testInfo) const
    {
        return testInfo.param.name;
    }
};
