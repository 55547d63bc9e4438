#include "store/pinyin_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "common/gbk.h"
#include "platform/text.h"

namespace keppora {
namespace {

using testing::Gbk;

struct PinyinCase {
    const char* typed;
    std::string name;  // GBK
    bool found;
};

TEST(PinyinPatternTest, lettersFindNamesByPinyin) {
    const std::string zhangSan = Gbk("张三");
    const std::string zhangSanFeng = Gbk("张三丰");
    const PinyinCase cases[] = {
        // initials, whole syllables and mixtures, over consecutive characters
        {"zs", zhangSan, true},
        {"zsf", zhangSanFeng, true},
        {"wf", Gbk("王芳"), true},
        {"zhangsan", zhangSan, true},
        {"zhangs", zhangSan, true},
        {"zhsan", zhangSan, true},
        {"zsan", zhangSan, true},
        {"z", zhangSan, true},
        {"zhangsanfeng", zhangSanFeng, true},
        {"sf", zhangSanFeng, true},
        {"sanf", zhangSanFeng, true},
        {"zf", zhangSanFeng, false},     // not consecutive
        {"sz", zhangSan, false},         // not in order
        {"zhangsana", zhangSan, false},  // more letters than the name has
        {"zhangx", zhangSan, false},     // not a start of the next syllable
        {"zangsan", zhangSan, false},    // a syllable's start, not any of its letters
        {"zss", zhangSan, false},
        {"hs", Gbk("黄三"), true},
        // upper or lower case alike
        {"ZS", zhangSan, true},
        {"Zs", zhangSan, true},
        {"ZhangSan", zhangSan, true},
        // a character with several readings matches by any of them
        {"sl", Gbk("单丽"), true},
        {"dl", Gbk("单丽"), true},
        {"shanl", Gbk("单丽"), true},
        {"zg", Gbk("曾国"), true},
        {"cg", Gbk("曾国"), true},
        {"xm", Gbk("解明"), true},
        {"jm", Gbk("解明"), true},
        {"oy", Gbk("区永"), true},
        {"qy", Gbk("区永"), true},
        {"lv", Gbk("吕"), true},  // ü as v
        {"nvl", Gbk("女郎"), true},
        // characters outside GB2312
        {"zs", Gbk("張三"), true},
        {"hh", Gbk("黃華"), true},
        {"zz", Gbk("喆堃"), false},
        {"zk", Gbk("喆堃"), true},
        // ASCII letters in a name stand for themselves
        {"amyw", Gbk("Amy王"), true},
        {"yw", Gbk("Amy王"), true},
        {"w", Gbk("Amy王"), true},
        {"aw", Gbk("Amy王"), false},
        // anything else matches nothing and breaks the run
        {"zs", Gbk("张3三"), false},
        {"zs", Gbk("张 三"), false},
        {"wu", Gbk("王") + "\xFF" + Gbk("五"), true},
        {"ww", Gbk("王") + "\xFF" + Gbk("五"), false},
        {"w", Gbk("王") + "\x81", true},                // a lone lead byte at the end
        {"wx", "\xCD\xF5\xCD\x7F" + Gbk("小"), false},  // a lead byte before 0x7F
        {"x", "\xCD\xF5\xCD\x7F" + Gbk("小"), true},
        {"z", Gbk("，"), false},
        {"z", "", false},
    };
    for (const PinyinCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + DecodeGbk(c.name));
        const PinyinPattern pattern(c.typed);
        ASSERT_TRUE(pattern.usable());
        EXPECT_EQ(pattern.FoundIn(c.name), c.found);
    }
}

TEST(PinyinPatternTest, textThatIsNotLettersAlone_isNoPattern) {
    const std::string zhangSan = Gbk("张三");
    for (const std::string& typed : {std::string(), std::string("z s"), std::string("zs1"),
                                     std::string("张s"), std::string(64, 'a')}) {
        SCOPED_TRACE(typed);
        const PinyinPattern pattern(typed);
        EXPECT_FALSE(pattern.usable());
        EXPECT_FALSE(pattern.FoundIn(zhangSan));
    }
    EXPECT_TRUE(PinyinPattern(std::string(63, 'a')).usable());
}

}  // namespace
}  // namespace keppora
