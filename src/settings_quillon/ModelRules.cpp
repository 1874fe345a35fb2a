/*
 * Turns a model name or a product number into fixed settings by scanning small constant tables
 * from the first row. No lookup reports failure: an unknown model becomes ModelClass::Other
 * without quirks, and an unknown product gets kOtherDefaults and no balance lock. The class found
 * by ClassOfModel is the key for FrameSpeedsOf, while quirks are looked up by name, apart from the
 * class.
 */
#include "settings_quillon/ModelRules.h"

#include <algorithm>
#include <iterator>

namespace settings_quillon {

namespace {

struct ClassEntry {
    const char* model;
    ModelClass modelClass;
};
constexpr ClassEntry kClasses[] = {
    {"PVM1000", ModelClass::Class1000}, {"KELDA-N1000", ModelClass::Class1000},
    {"PVM500", ModelClass::Class500},   {"KELDA-N500", ModelClass::Class500},
    {"PVM300", ModelClass::Class300},   {"KELDA-N300", ModelClass::Class300},
};

struct SpeedEntry {
    ModelClass modelClass;
    FrameSpeeds speeds;
};
// In each row the "High" value is one below the "Normal" value, so a larger number is not a faster
// setting.
constexpr SpeedEntry kSpeeds[] = {
    {ModelClass::Class1000, {3, 2}},
    {ModelClass::Class500, {2, 1}},
    {ModelClass::Class300, {1, 0}},
    {ModelClass::Other, {1, 0}},
};

struct QuirkEntry {
    const char* model;
    ModelQuirks quirks;
};
const QuirkEntry kQuirks[] = {
    {"Fleetscan", {true, false}},
    {"VividarII.500", {false, true}},
};

struct DefaultsEntry {
    int product;
    ProductDefaults defaults;
};
// Order: target, gain, contrast, saturation, gamma. Product 10497 differs from this set only in
// saturation, 28 instead of 8.
constexpr ProductDefaults kSmallSensorDefaults = {9, 30, 8, 8, 28};
constexpr DefaultsEntry kDefaults[] = {
    {10497, {9, 30, 8, 28, 28}},  {10498, kSmallSensorDefaults}, {10753, kSmallSensorDefaults},
    {30084, kSmallSensorDefaults}, {30085, kSmallSensorDefaults}, {30088, kSmallSensorDefaults},
};
constexpr ProductDefaults kOtherDefaults = {110, 30, 128, 100, 100};

constexpr int kLockProducts[] = {10753, 10497};

}  // namespace

ModelClass ClassOfModel(const std::string& model) {
    for (const ClassEntry& entry : kClasses)
        if (model == entry.model) return entry.modelClass;
    return ModelClass::Other;
}

FrameSpeeds FrameSpeedsOf(ModelClass modelClass) {
    for (const SpeedEntry& entry : kSpeeds)
        if (entry.modelClass == modelClass) return entry.speeds;
    // Reached only by a class without a row; it repeats the row of Other.
    return {1, 0};
}

ModelQuirks QuirksOfModel(const std::string& model) {
    for (const QuirkEntry& entry : kQuirks)
        if (model == entry.model) return entry.quirks;
    return {};
}

ProductDefaults DefaultsOfProduct(int product) {
    for (const DefaultsEntry& entry : kDefaults)
        if (entry.product == product) return entry.defaults;
    return kOtherDefaults;
}

bool LocksWhiteBalance(int product) {
    return std::find(std::begin(kLockProducts), std::end(kLockProducts), product) != std::end(kLockProducts);
}

}  // namespace settings_quillon
