#pragma once

#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"

#include <gtest/gtest.h>

namespace vt::test
{
/** A drawing test: the theme model and the font table that painting builds are gone after each test. */
struct DrawingTest : public ::testing::Test
{
    void TearDown() override
    {
        UIModel::VTUIModel::deleteInstance();
        VTFonts::deleteInstance();
    }
};
} // namespace vt::test
