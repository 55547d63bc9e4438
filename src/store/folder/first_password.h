#pragma once

#include <string_view>

#include "platform/status.h"
#include "store/folder/store_paths.h"
#include "store/store.h"

namespace keppora {

// Sets the administrator password on a first start, when the member file holds none yet. It
// goes into the item 密码 of the section 999999 as plain GBK text, as every existing member
// file of a shop holds it, in one atomic write that makes the member file when
// missing. A member file made here gets an empty ledger beside it, so the ledger is kept from
// the first sale; a folder that already had a member file never gets a ledger it did not
// have. Refuses, writing nothing, an empty password, one GBK cannot hold (naming the
// character), one that would not read back exactly, or a member file that has a password.
Status SetFirstPassword(const StorePaths& paths, std::string_view password);

}  // namespace keppora
