/*
 * Checks how a setting moves between bound and unbound, and which value it holds after each step.
 * A setting built bound keeps its initial value as the default, which a rejected Bind or a reset
 * goes back to. The type's allowed-values text decides what is valid, and ForceValue bypasses that
 * check.
 */
#include "Setting/SettingData.h"

#include <gtest/gtest.h>

using KyvSettingInternal::SettingData;
using KyvSettingInternal::SettingType;

namespace {

std::unique_ptr<SettingData> Make(const char* allowed, const char* value, bool bound) {
    return std::make_unique<SettingData>(std::make_unique<SettingType>("DRV", allowed, true), value, bound);
}

} // namespace

TEST(KyvSettingData, BindForceAndReset) {
    auto data = Make("RANGE:0,10", "5", true);
    EXPECT_TRUE(data->IsBound());
    EXPECT_TRUE(data->HasDefault());
    EXPECT_EQ(data->GetValue(), "5");
    EXPECT_EQ(data->GetDefaultValue(), "5");

    data->Bind("7");
    EXPECT_TRUE(data->IsBound());
    EXPECT_EQ(data->GetValue(), "7");
    // 11 lies outside 0 to 10. The value goes back to the default 5, not to the 7 accepted just
    // before.
    data->Bind("11");
    EXPECT_FALSE(data->IsBound()) << "a rejected value unbinds";
    EXPECT_EQ(data->GetValue(), "5") << "and puts the default back";

    // 99 is outside the range too, but forcing skips validation and binds the setting.
    data->ForceValue("99");
    EXPECT_TRUE(data->IsBound());
    EXPECT_EQ(data->GetValue(), "99");
    data->ResetToDefault();
    EXPECT_TRUE(data->IsBound());
    EXPECT_EQ(data->GetValue(), "5");
    EXPECT_EQ(data->GetDefaultValue(), "5");

    data->SetBound(false);
    EXPECT_FALSE(data->IsBound());
    EXPECT_TRUE(data->IsValid("0"));
    EXPECT_FALSE(data->IsValid("-1"));
}

TEST(KyvSettingData, ResetWithoutOrWithARejectedDefault) {
    // Built unbound, so "A" does not count as a default even though the list allows it.
    auto unbound = Make("LIST:A,B", "A", false);
    EXPECT_FALSE(unbound->HasDefault());
    unbound->ForceValue("B");
    unbound->ResetToDefault();
    EXPECT_FALSE(unbound->IsBound()) << "no default: unbound";
    EXPECT_EQ(unbound->GetValue(), "B") << "the current value is left";

    // "C" was given as bound, so it is the default although the list lacks it. The reset still
    // puts it back as the value, but leaves the setting unbound.
    auto rejected = Make("LIST:A,B", "C", true);
    rejected->ForceValue("A");
    rejected->ResetToDefault();
    EXPECT_FALSE(rejected->IsBound()) << "a default its type rejects leaves the setting unbound";
    EXPECT_EQ(rejected->GetValue(), "C");

    // Without a type there is nothing to validate against, so even its own value is invalid.
    SettingData typeless(nullptr, "x", true);
    EXPECT_FALSE(typeless.IsValid("x"));
}
