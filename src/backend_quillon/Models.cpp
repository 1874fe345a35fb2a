/*
 * Answers lookups about a camera from constant tables, keyed by model name, model class or product
 * number. A camera's name is cut to its model by ModelOfName, ModelOf finds the row for it, and
 * that row's class and speed rule are what SpeedsOf and TeamFrameSpeed work from; ProductOf is a
 * separate lookup by number. The table searches take the first match and fall back to a default,
 * so an unknown camera still gets usable values. Row references point at static constants and need
 * no freeing.
 */
#include "backend_quillon/Models.h"

namespace models {

namespace {

using C = ModelClass;

// Rows hold this mode's address, so it must keep static storage. One frame takes 3264 * 1836 * 3 =
// 17978112 bytes.
constexpr EnlargedMode kWideEnlarged = {2, 3264, 1836, "3264X1836"};

// A 1000-class team keeps a speed of its own class; anything else runs at "Normal".
constexpr TeamSpeedRule kTeamSpeed1000 = {2, 3, 3, 3};
// A 500-class team's 0 (the other models' "High") runs at this class's "Normal".
constexpr TeamSpeedRule kTeamSpeed500 = {1, 0, 2, kAsStored};
// The member defaults keep the range 1 to 0, which no value falls in, so every stored speed passes
// through unchanged.
constexpr TeamSpeedRule kTeamSpeedAsStored = {};

constexpr ModelRow kModels[] = {
    // model            class     gain      clock  team speed          size     enlarged        quirks
    {"PVM1000",        C::Class1000, 15,       1, kTeamSpeed1000,     {},      nullptr,        {}},
    {"KELDA-N1000",    C::Class1000, 15,       1, kTeamSpeed1000,     {},      nullptr,        {}},
    {"PVM500",         C::Class500,  9,        2, kTeamSpeed500,      {},      nullptr,        {}},
    {"KELDA-N500",     C::Class500,  9,        2, kTeamSpeed500,      {},      nullptr,        {}},
    {"PVM300",         C::Class300,  7,        1, kTeamSpeedAsStored, {},      nullptr,        {}},
    {"KELDA-N300",     C::Class300,  7,        1, kTeamSpeedAsStored, {},      nullptr,        {}},
    {"PVM131",         C::Other,     7,        1, kTeamSpeedAsStored, {},      nullptr,        {}},
    {"KELDA-N130",     C::Other,     7,        1, kTeamSpeedAsStored, {},      nullptr,        {}},
    {"KELDA-N120",     C::Other,     7,        1, kTeamSpeedAsStored, {},      nullptr,        {}},
    {"VividarII.200",  C::Other,     kOwnGain, 1, kTeamSpeedAsStored, {},      &kWideEnlarged, {}},
    {"VividarII.500",  C::Other,     kOwnGain, 1, kTeamSpeedAsStored, {},      nullptr,        {false, true}},
    {"Lumiscan500",    C::Other,     kOwnGain, 1, kTeamSpeedAsStored, {8, 8},  nullptr,        {}},
    {"Corvo Mini",     C::Other,     kOwnGain, 1, kTeamSpeedAsStored, {0, 12}, nullptr,        {}},
    {"Fleetscan",      C::Other,     kOwnGain, 1, kTeamSpeedAsStored, {},      nullptr,        {true, false}},
};
// Kept out of kModels because its null model must not reach the string comparison in ModelOf.
constexpr ModelRow kOtherModel = {nullptr, C::Other, kOwnGain, 1, kTeamSpeedAsStored, {}, nullptr, {}};

struct ClassSpeeds {
    ModelClass modelClass;
    FrameSpeeds speeds;
};
// Each pair is normal, then high; the high speed has the lower number.
constexpr ClassSpeeds kSpeeds[] = {
    {C::Class1000, {3, 2}},
    {C::Class500, {2, 1}},
    {C::Class300, {1, 0}},
    {C::Other, {1, 0}},
};

// The small-sensor products share their picture defaults.
constexpr ProductDefaults kSmallSensor = {9, 30, 8, 8, 28};

constexpr ProductRow kProducts[] = {
    // product  defaults               lock   second balance  balance at start
    {10497, {9, 30, 8, 28, 28}, true,  false, false},
    {10498, kSmallSensor,       false, true,  false},
    {10753, kSmallSensor,       true,  false, false},
    {30084, kSmallSensor,       false, false, true},
    {30085, kSmallSensor,       false, false, false},
    {30088, kSmallSensor,       false, false, false},
};
constexpr ProductRow kOtherProduct = {0, {110, 30, 128, 100, 100}, false, false, false};

}  // namespace

std::string ModelOfName(const std::string& cameraName) {
    // The last dot counts because models contain dots themselves: "VividarII.200.X" gives
    // "VividarII.200", while a bare "VividarII.200" would give "VividarII" and the default row.
    const std::size_t dot = cameraName.rfind('.');
    return dot == std::string::npos ? cameraName : cameraName.substr(0, dot);
}

const ModelRow& ModelOf(const std::string& model) {
    for (const ModelRow& row : kModels)
        if (model == row.model) return row;
    return kOtherModel;
}

FrameSpeeds SpeedsOf(ModelClass modelClass) {
    for (const ClassSpeeds& entry : kSpeeds)
        if (entry.modelClass == modelClass) return entry.speeds;
    return {1, 0};
}

std::optional<int> TeamFrameSpeed(const ModelRow& row, int stored) {
    const TeamSpeedRule& rule = row.teamSpeed;
    if (stored >= rule.keptLow && stored <= rule.keptHigh) return std::nullopt;
    // Reached only outside the kept range. With {2, 3, 3, 3} a stored 0 or 1 gives 3; with {1, 0,
    // 2, kAsStored} a 0 gives 2 and a 1 stays 1.
    const int applied = stored == 0 && rule.zeroBecomes != kAsStored ? rule.zeroBecomes : rule.otherwise;
    return applied == kAsStored ? stored : applied;
}

const ProductRow& ProductOf(int product) {
    for (const ProductRow& row : kProducts)
        if (row.product == product) return row;
    return kOtherProduct;
}

}  // namespace models
