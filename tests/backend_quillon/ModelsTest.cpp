// Lookups in the model table: how a camera name finds its row, which cameras fall back
// to the default rows, and how a team's stored frame speed applies per model.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backend_quillon/Models.h"

namespace {

// Only the last dot cuts, because a model may hold dots itself: "PVM500.X.0A1B" gives "PVM500.X",
// not "PVM500". A name without a dot is its own model, and one whose only dot comes first gives an
// empty model.
TEST(Models, TheModelIsTheNameUpToItsLastDot) {
    struct Case {
        const char* name;
        const char* model;
    };
    const Case cases[] = {
        {"Lumiscan500.0A1B2C", "Lumiscan500"},
        {"Corvo Mini", "Corvo Mini"},
        {"PVM500.X.0A1B", "PVM500.X"},
        {"VividarII.200.7", "VividarII.200"},
        {".7", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.model, models::ModelOfName(c.name)) << c.name;
}

// Rows match exactly, case included; anything else gets the default row.
TEST(Models, OnlyAnExactModelFindsItsRow) {
    struct Case {
        const char* model;
        bool ownRow;
    };
    const Case cases[] = {
        {"PVM500", true},   {"KELDA-N1000", true}, {"Corvo Mini", true}, {"VividarII.200", true},
        {"pvm500", false},  {"PVM500.X", false},   {"Corvo", false},     {"", false},
    };
    for (const Case& c : cases) {
        const models::ModelRow& row = models::ModelOf(c.model);
        if (c.ownRow) {
            // The default row is told by its null model, so this check keeps it apart from a named
            // row. The ASSERT ends the whole test, so later cases do not run once it fails.
            ASSERT_NE(nullptr, row.model) << c.model;
            EXPECT_STREQ(c.model, row.model);
        } else {
            EXPECT_EQ(nullptr, row.model) << c.model;
            EXPECT_EQ(models::ModelClass::Other, row.modelClass) << c.model;
            EXPECT_EQ(models::kOwnGain, row.startGain) << c.model;
            EXPECT_EQ(nullptr, row.enlarged) << c.model;
        }
    }
}

// On the two 1000 models a stored 2 or 3 leaves the camera alone, and the other values tried (0,
// 1, 7) become 3. KELDA-N500 turns 0 into 2. The remaining cases pass the stored value through,
// even -1 on an unknown model.
TEST(Models, ATeamsFrameSpeedAppliesByModel) {
    struct Case {
        const char* model;
        int stored;
        std::optional<int> applied;  // none: the camera keeps its own
    };
    const Case cases[] = {
        {"PVM1000", 2, std::nullopt}, {"KELDA-N1000", 3, std::nullopt}, {"PVM1000", 0, 3},
        {"KELDA-N1000", 1, 3},        {"PVM1000", 7, 3},                {"KELDA-N500", 0, 2},
        {"PVM500", 1, 1},             {"PVM500", 3, 3},                 {"PVM300", 0, 0},
        {"Fleetscan", 2, 2},          {"unknown", -1, -1},
    };
    for (const Case& c : cases) {
        // Whole optionals are compared, so an applied 0 (PVM300) is not taken for "the camera
        // keeps its own".
        EXPECT_EQ(c.applied, models::TeamFrameSpeed(models::ModelOf(c.model), c.stored))
            << c.model << " stored " << c.stored;
    }
}

TEST(Models, UnlistedProductsGetTheDefaultRow) {
    struct Case {
        int product;
        bool listed;
    };
    const Case cases[] = {{10497, true}, {30088, true}, {0, false}, {20500, false}, {-1, false}};
    for (const Case& c : cases) {
        const models::ProductRow& row = models::ProductOf(c.product);
        // The default row carries product 0, so 20500 and -1 must both come back as 0.
        EXPECT_EQ(c.listed ? c.product : 0, row.product) << c.product;
    }
    const models::ProductRow& other = models::ProductOf(20500);
    EXPECT_EQ(110, other.defaults.target);
    EXPECT_FALSE(other.locksWhiteBalance || other.secondBalance || other.balanceAtStart);
}

}  // namespace
