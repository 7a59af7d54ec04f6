/*
 * Holds the tables of operand sizes and template names to the functions that answer questions
 * about them. One test walks the names in table order, one compares stage counts with fixed
 * values, and one sweeps sizes, coefficient widths and styles to count the requests that have a
 * template.
 */
#include "device/catalogue.h"

#include <gtest/gtest.h>

namespace coefgen::device {
namespace {

TEST(Catalogue, EveryOperandSizeAndStyleNamesOneOfTheSevenTemplates) {
    // Doubles as the index into kTemplateNames, so the table must list sizes in the order of
    // kOperandSizes, with the combinatorial name before the pipelined one.
    int named = 0;
    for (int size : kOperandSizes) {
        for (bool pipelined : {false, true}) {
            if (isAlwaysPipelined(size) && !pipelined) {
                continue;
            }
            const std::string name = templateName(size, pipelined);
            EXPECT_EQ(kTemplateNames[named], name);
            EXPECT_EQ(name + ".KCM", templateFileName(name));
            ++named;
        }
    }
    EXPECT_EQ(static_cast<int>(kTemplateNames.size()), named);
}

TEST(Catalogue, StageCountsAndSizesAreTheTemplatesOwn) {
    struct Case {
        int size;
        bool known;
        int stages;
    };
    const Case cases[] = {{4, false, 0}, {8, true, 2},   {12, true, 3}, {16, true, 3},
                          {20, true, 4}, {24, false, 0}, {0, false, 0}, {-8, false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.known, isOperandSize(c.size)) << c.size;
        EXPECT_EQ(c.stages, stageCount(c.size)) << c.size;
    }
    EXPECT_TRUE(isAlwaysPipelined(20));
    EXPECT_FALSE(isAlwaysPipelined(16));
}

// Exactly the seven: a size of the catalogue, a coefficient as wide as x, and R at 20.
TEST(Catalogue, HasATemplateForTheSevenRequestsAlone) {
    // Sweeps 32 * 32 * 2 = 2048 requests, so a template accepted by mistake raises the count even
    // if no check below names it.
    int templates = 0;
    for (int size = 1; size <= 32; ++size) {
        for (int coefficientBits = 1; coefficientBits <= 32; ++coefficientBits) {
            for (bool pipelined : {false, true}) {
                templates += hasTemplate(size, coefficientBits, pipelined) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(templates, static_cast<int>(kTemplateNames.size()));
    EXPECT_TRUE(hasTemplate(8, 8, false));
    EXPECT_TRUE(hasTemplate(20, 20, true));
    EXPECT_FALSE(hasTemplate(20, 20, false));
    EXPECT_FALSE(hasTemplate(8, 11, true));
    EXPECT_FALSE(hasTemplate(10, 10, true));
}

}  // namespace
}  // namespace coefgen::device
