#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"
#include "platform/text.h"

namespace keppora {

// The reason given when GBK cannot hold a character of a text that is to be stored.
inline Status CannotStore(const GbkEncoding& encoding) {
    return Status::Fail("无法保存这个字符：" + encoding.unencodable);
}

}  // namespace keppora
