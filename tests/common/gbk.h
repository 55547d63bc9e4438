#pragma once

// The GBK bytes of a text, as the shop's files hold it, for setting up and checking tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text.h"

namespace keppora::testing {

inline std::string Gbk(std::string_view utf8) {
    const GbkEncoding encoded = EncodeGbk(utf8);
    EXPECT_TRUE(encoded.ok()) << utf8;
    return encoded.bytes;
}

}  // namespace keppora::testing
