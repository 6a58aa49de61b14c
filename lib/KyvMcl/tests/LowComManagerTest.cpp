// The parts of the library that need no printer: the trimming of printer answers and the printer-name limit
// of a device's context.
#include "DeviceContext.h"
#include "LowComManager.h"

#include <gtest/gtest.h>

#include <string>

using KyvMclInternal::DeviceContext;
using KyvMclInternal::LowComManager;

TEST(LowComManager, TrimAnswerRemovesSurroundingWhiteSpaceInPlace) {
    const struct {
        std::string in;
        std::string out;
    } kCases[] = {
        {"OK", "OK"},
        {"  OK", "OK"},
        {"OK \r\n", "OK"},
        {"\t\v\f OK  AGAIN \r", "OK  AGAIN"},
        {"   ", ""},
        {"", ""},
        {std::string(" A\0 B ", 6), std::string("A\0 B", 4)}, // inner zero byte kept
        {std::string("\0  ", 3), std::string("\0", 1)},       // leading scan stops at the zero byte
        {std::string("  x\0", 4), std::string("x\0", 2)},     // trailing scan stops at the zero byte
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        char buffer[64];
        std::fill(buffer, buffer + sizeof buffer, 'Z');
        std::copy(c.in.begin(), c.in.end(), buffer);
        const int length = LowComManager::TrimAnswer(buffer, static_cast<int>(c.in.size()));
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.out);
        for (size_t i = static_cast<size_t>(length); i < c.in.size(); ++i) {
            EXPECT_EQ(buffer[i], '\0') << "the rest of the former answer is cleared, byte " << i;
        }
        EXPECT_EQ(buffer[c.in.size()], 'Z') << "nothing past the answer is touched";
    }
    EXPECT_EQ(LowComManager::TrimAnswer(nullptr, 4), 0);
    char untouched[] = " a ";
    EXPECT_EQ(LowComManager::TrimAnswer(untouched, -1), 0);
    EXPECT_EQ(std::string(untouched), " a ");
}

TEST(DeviceContext, NamesOfMoreThan220UnitsAreRefusedWithoutReadingPastTheLimit) {
    DeviceContext context;
    std::u16string fits(220, u'p');
    context.SetName(fits.c_str());
    EXPECT_TRUE(context.NameAccepted());
    EXPECT_EQ(context.NarrowName(), std::string(220, 'p'));

    // 221 units and no terminator in reach: refused after reading 221 units.
    std::u16string over(221, u'q');
    context.SetName(over.data());
    EXPECT_FALSE(context.NameAccepted());
    EXPECT_TRUE(context.NarrowName().empty()) << "no name to open";
    EXPECT_EQ(std::u16string(context.WideName()), std::u16string(220, u'q')) << "logs show the first 220 units";

    context.SetName(u"Imprimante \u00e9");
    EXPECT_TRUE(context.NameAccepted());
    EXPECT_EQ(context.NarrowName(), "Imprimante \xC3\xA9");
    context.SetName(nullptr);
    EXPECT_TRUE(context.NarrowName().empty());
}
