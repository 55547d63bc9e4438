#pragma once

// The rows the exports write, whatever the file format: the same cells go into a table of
// either format (Text, Number, EndRow).

#include <string>
#include <vector>

#include "platform/numbers.h"
#include "platform/text.h"
#include "store/ledger_rows.h"
#include "store/member_table.h"
#include "store/store.h"

namespace keppora {

inline std::vector<std::string> MemberHeadings() {
    return {"卡号", "姓名", "手机", "积分"};
}

// 日期, 时间 and 积分, then 门店 and 收银台 when the ledger names its shops.
inline std::vector<std::string> LedgerHeadings(const LedgerRows& ledger) {
    std::vector<std::string> headings = {"日期", "时间", "积分"};
    if (ledger.namesShops()) {
        headings.insert(headings.end(), {"门店", "收银台"});
    }
    return headings;
}

// A row per member, in the table's order: card, name and phone as text; a whole 积分 as a
// number, any other as the store holds it, counted in `notWhole` when it is not empty.
template <typename Table>
Exported WriteMemberRows(const MemberTable& members, Table& table) {
    Exported written;
    for (const MemberRow& member : members.rows()) {
        table.Text(DecodeGbk(member.card));
        table.Text(DecodeGbk(member.name));
        table.Text(DecodeGbk(member.phone));
        if (const ParsedInteger points = ToInteger(member.points); points.whole()) {
            table.Number(points.value);
        } else {
            table.Text(DecodeGbk(member.points));
            written.notWhole += member.points.empty() ? 0 : 1;
        }
        table.EndRow();
        ++written.rows;
    }
    return written;
}

// The cells after a ledger row's 积分: its shop and counter as text, when the ledger names them.
template <typename Table>
void WriteShopCells(const LedgerRows& ledger, const LedgerRow& row, Table& table) {
    if (ledger.namesShops()) {
        table.Text(row.shop);
        table.Text(row.counter);
    }
}

}  // namespace keppora
