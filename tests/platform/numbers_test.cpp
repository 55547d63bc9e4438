/*
 * Checks the platform number helpers. ToInteger must return a value together with a NumberForm
 * that says why text did not read, and ToText must print doubles as plain decimals.
 */
#include <gtest/gtest.h>

#include "platform/numbers.h"

namespace keppora {
namespace {

TEST(ToIntegerTest, readsWholeNumbers_andSaysWhyOtherTextGivesZero) {
    struct Case {
        const char* text;
        std::int32_t value;
        NumberForm form;
    };
    // Every failing case expects value 0, so only the form tells OutOfRange from NotANumber. The
    // limits sit exactly on the 32-bit edges. The minimum is written as -2147483647 - 1 so that
    // the expression stays an int. Blanks around the number are allowed, but a blank inside it, a
    // second sign or a fraction is not.
    const Case cases[] = {
        {"150", 150, NumberForm::Whole},
        {" \t-30 ", -30, NumberForm::Whole},
        {"+7", 7, NumberForm::Whole},
        {"007", 7, NumberForm::Whole},
        {"2147483647", 2147483647, NumberForm::Whole},
        {"-2147483648", -2147483647 - 1, NumberForm::Whole},
        {"2147483648", 0, NumberForm::OutOfRange},
        {"-2147483649", 0, NumberForm::OutOfRange},
        {"99999999999999999999999", 0, NumberForm::OutOfRange},
        {"", 0, NumberForm::NotANumber},
        {"  ", 0, NumberForm::NotANumber},
        {"-", 0, NumberForm::NotANumber},
        {"1.5", 0, NumberForm::NotANumber},
        {"12abc", 0, NumberForm::NotANumber},
        {"1 2", 0, NumberForm::NotANumber},
        {"--1", 0, NumberForm::NotANumber},
        {"１２", 0, NumberForm::NotANumber},  // full-width digits
    };
    for (const Case& c : cases) {
        const ParsedInteger parsed = ToInteger(c.text);
        EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(parsed.form, c.form) << '"' << c.text << '"';
    }
}

TEST(ToTextTest, givesPlainDecimalText) {
    EXPECT_EQ(ToText(150.0), "150");
    EXPECT_EQ(ToText(0.0), "0");
    // Values outside the int32 range, in either direction, still print without an exponent or a
    // fraction.
    EXPECT_EQ(ToText(-2147483648.0), "-2147483648");
    EXPECT_EQ(ToText(4294967294.0), "4294967294");
    EXPECT_EQ(ToText(1.5), "1.5");
}

}  // namespace
}  // namespace keppora
