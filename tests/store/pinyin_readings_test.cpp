/*
 * Checks that ReadingsOfGbk gives the pinyin readings of a single GBK-coded character. Known
 * characters and their readings are written as text in kAreas, each area with the byte ranges its
 * characters must fall in. Parse splits that text into characters and readings, EncodeGbk turns
 * each character into its two GBK bytes, and ReadingsOf copies what ReadingsOfGbk returns into
 * strings for comparison. Some surnames must give exactly their own set of readings, while
 * punctuation, malformed or empty bytes and two-character input must give none.
 */
#include "store/pinyin_readings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"

namespace keppora {
namespace {

// Characters with readings every Chinese reader knows, each followed by them: "单dan,shan,chan".
// Grouped by where GBK puts them, so the table is shown to cover more than GB2312's first level.
struct Area {
    // Shown by SCOPED_TRACE, so a failure tells which area it came from.
    const char* name;
    // Inclusive bounds for the lead byte and the trail byte of every character listed in this
    // area. For GBK/4 the trail byte stops at 0xA0.
    unsigned firstLead, lastLead, firstTrail, lastTrail;
    // Words separated by spaces, each one a character followed directly by its lowercase readings,
    // separated by commas.
    std::string characters;
};

// Each area must list at least 40 characters, as the first test checks.
const Area kAreas[] = {
    {"GB2312, first level", 0xB0, 0xD7, 0xA1, 0xFE,
     "王wang 李li 张zhang 刘liu 陈chen 杨yang 黄huang 赵zhao 吴wu 周zhou 徐xu "
     "孙sun 马ma 朱zhu 胡hu 郭guo 何he 高gao 林lin 罗luo 郑zheng 梁liang 谢xie "
     "宋song 唐tang 许xu 韩han 冯feng 邓deng 曹cao 彭peng 曾zeng,ceng 肖xiao "
     "田tian 董dong 袁yuan 潘pan 于yu 蒋jiang 蔡cai 余yu 杜du 叶ye,xie "
     "程cheng 苏su 魏wei 吕lv 丁ding 任ren 沈shen 姚yao 卢lu 姜jiang 崔cui "
     "钟zhong 谭tan 陆lu,liu 汪wang 范fan 金jin 石shi,dan 廖liao 贾jia,gu "
     "夏xia 韦wei 付fu 方fang 白bai 邹zou 孟meng 熊xiong 秦qin 邱qiu 江jiang "
     "尹yin 薛xue 段duan 雷lei 侯hou 龙long 史shi 陶tao 黎li 贺he 顾gu 毛mao "
     "郝hao 龚gong 邵shao 万wan,mo 钱qian 严yan 武wu 戴dai 莫mo 孔kong "
     "向xiang 汤tang 常chang 温wen 康kang 施shi 文wen 牛niu 樊fan 葛ge 邢xing "
     "安an 齐qi 易yi 乔qiao 伍wu 庞pang 颜yan 倪ni 庄zhuang 聂nie 章zhang 鲁lu "
     "岳yue 翟zhai,di 殷yin 詹zhan 申shen 欧ou 耿geng 关guan 兰lan 焦jiao "
     "俞yu 左zuo 柳liu 甘gan 祝zhu 包bao 宁ning 尚shang 符fu 舒shu 阮ruan 柯ke "
     "纪ji 梅mei 童tong 凌ling 毕bi 单dan,shan,chan 季ji 裴pei 霍huo 涂tu "
     "成cheng 苗miao 谷gu 盛sheng,cheng 曲qu 翁weng 冉ran 骆luo 蓝lan 路lu "
     "游you 辛xin 靳jin 管guan 柴chai 蒙meng 鲍bao 华hua 喻yu 祁qi 蒲pu 房fang "
     "屈qu 饶rao 解jie,xie 牟mou,mu 艾ai 尤you 阳yang 时shi 穆mu 农nong 司si "
     "卓zhuo 古gu 吉ji 简jian 车che,ju 项xiang 连lian 芦lu 麦mai 娄lou 戚qi "
     "景jing 党dang 宫gong 费fei 卜bu,bo 冷leng 席xi 卫wei 米mi 柏bai,bo "
     "宗zong 桂gui 全quan 应ying 苟gou 边bian 卞bian 姬ji 师shi 和he,huo "
     "仇qiu,chou 隋sui 商shang 刁diao 沙sha 荣rong 巫wu 寇kou 桑sang 郎lang "
     "甄zhen 丛cong 仲zhong 虞yu 敖ao 巩gong 明ming 池chi 查cha,zha 麻ma "
     "苑yuan 迟chi 区qu,ou 盖gai,ge 朴pu,piao 尉wei,yu 乐le,yue 伟wei "
     "芳fang 娜na 秀xiu 英ying 敏min 静jing 丽li 强qiang 磊lei 军jun 洋yang "
     "勇yong 艳yan 杰jie 娟juan 涛tao 超chao 霞xia 平ping 刚gang 红hong "
     "玲ling 建jian 国guo 志zhi 海hai 鹏peng 辉hui 丹dan 萍ping 燕yan 波bo "
     "斌bin 宇yu 浩hao 凯kai 俊jun 帅shuai 雪xue 琳lin 晶jing 慧hui 佳jia "
     "欣xin 颖ying 瑶yao 晨chen 博bo 航hang 轩xuan 涵han 子zi 欢huan "
     "长chang,zhang 重zhong,chong 行xing,hang 朝chao,zhao 都du,dou "
     "调diao,tiao 还hai,huan 觉jue,jiao 率lv,shuai 绿lv,lu 女nv 略lve "
     "虐nve 三san 丰feng 四si 五wu 六liu 七qi 八ba 九jiu 十shi 一yi 二er 百bai "
     "千qian 东dong 南nan 西xi 北bei 春chun 秋qiu 冬dong 山shan 水shui 火huo "
     "木mu 土tu 日ri 月yue 星xing 云yun 风feng 雨yu 花hua 草cao 大da,dai "
     "小xiao 中zhong 人ren 家jia 会hui,kuai 员yuan 卡ka,qia 分fen 积ji "
     "手shou 机ji 号hao 码ma 姓xing 名ming 爱ai 恩en 儿er 额e 哦o,e 啊a 鞠ju "
     "亢kang "},
    {"GB2312, second level", 0xD8, 0xF7, 0xA1, 0xFE,
     "闫yan 覃qin,tan 滕teng 缪miao,mou,miu 褚chu,zhu 窦dou 岑cen 晏yan "
     "瞿qu 佟tong 臧zang 闵min 邬wu 栾luan 佘she 邝kuang 鑫xin 婷ting 倩qian "
     "璐lu 睿rui 梓zi 怡yi 亓qi 邸di 郦li 逯lu 禚zhuo 鄢yan 邰tai 琚ju "
     "隗wei,kui 訾zi 蔺lin 芮rui 昝zan 郜gao 缑gou 笪da 淼miao 琦qi 瑾jin "
     "璇xuan 琪qi 翊yi 昊hao 晟sheng 煜yu 昱yu 骞qian 皓hao 珂ke 琰yan 婕jie "
     "妍yan 馨xin 菡han 嗯ng,n 阚kan 谌chen 眭sui 璩qu 爨cuan 嵇ji 濮pu "
     "郗xi 殳shu 芈mi 仉zhang 隰xi 郇xun,huan 蒯kuai 佴nai,er 郏jia 琨kun "
     "瑜yu 祺qi 婧jing 奕yi 钰yu 霈pei 琛chen 晗han 曦xi 骁xiao 铖cheng 焱yan "
     "淇qi 嫣yan 珈jia 毓yu 蓁zhen 芊qian 昀yun 甯ning 锘nuo 瀚han 懿yi 珩heng "},
    {"GBK/3", 0x81, 0xA0, 0x40, 0xFE,
     "呣m 旻min 彧yu 張zhang 劉liu 楊yang 吳wu 孫sun 東dong 國guo 偉wei 傑jie "
     "丂kao 丄shang 亖si 倢jie 儂nong 喆zhe 堃kun 犇ben 淏hao 燊shen 旸yang "
     "焜kun 昳yi,die 堉yu 婳hua 廣guang 單shan,dan,chan 區qu,ou 歐ou 嚴yan "
     "曄ye 燁ye 灝hao 曉xiao 浛han 炘xin 喬qiao 凱kai 濤tao 強qiang 淩ling "},
    {"GBK/4", 0xAA, 0xFE, 0x40, 0xA0,
     "璟jing 祎yi 陳chen 趙zhao 鄭zheng 馮feng 蔣jiang 韓han 許xu 鄧deng "
     "蕭xiao 葉ye 盧lu 謝xie 羅luo 馬ma 華hua 麗li 黃huang 玥yue 珺jun "
     "赟yun 镕rong 禛zhen 琇xiu 玙yu 龍long 鳳feng 興xing 鍾zhong 顏yan "
     "錢qian 賈jia,gu 蘇su 藍lan 闞kan 龔gong 範fan 驍xiao 瑋wei 璽xi 瓏long "
     "穎ying 颯sa 琍li 玧yun 軍jun 鵬peng 輝hui 紅hong 靜jing 艷yan 雲yun "
     "蘭lan "},
};

struct KnownReadings {
    std::string character;  // UTF-8
    std::vector<std::string> readings;
};

// The character is everything before the first lowercase ASCII letter, so a multi-byte UTF-8
// character stays whole. For example, "单dan,shan,chan" gives "单" with dan, shan and chan. Every
// word in the table carries letters after its character.
std::vector<KnownReadings> Parse(const std::string& characters) {
    std::vector<KnownReadings> known;
    std::istringstream words(characters);
    std::string word;
    while (words >> word) {
        const std::size_t letters = word.find_first_of("abcdefghijklmnopqrstuvwxyz");
        KnownReadings entry{word.substr(0, letters), {}};
        std::istringstream readings(word.substr(letters));
        // Splits the readings on commas, one reading per piece.
        for (std::string reading; std::getline(readings, reading, ',');) {
            entry.readings.push_back(reading);
        }
        known.push_back(entry);
    }
    return known;
}

// Copies the readings out by index into plain strings so they can be searched, sorted and printed.
std::vector<std::string> ReadingsOf(const std::string& gbk) {
    const PinyinReadings readings = ReadingsOfGbk(gbk);
    std::vector<std::string> all;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        all.emplace_back(readings[i]);
    }
    return all;
}

// Every area is checked in turn, with the area and then the character named in the trace.
TEST(PinyinReadingsTest, knownCharacters_haveTheirReadings_inEveryAreaOfGbk) {
    for (const Area& area : kAreas) {
        SCOPED_TRACE(area.name);
        const std::vector<KnownReadings> known = Parse(area.characters);
        EXPECT_GE(known.size(), 40u);
        for (const KnownReadings& entry : known) {
            SCOPED_TRACE(entry.character);
            const GbkEncoding gbk = EncodeGbk(entry.character);
            ASSERT_TRUE(gbk.ok());
            // Each listed character must encode as exactly one two-byte GBK code, so a character
            // GBK cannot encode, or an ASCII one, fails here before its readings are looked up.
            ASSERT_EQ(gbk.bytes.size(), 2u);
            const auto lead = static_cast<unsigned char>(gbk.bytes[0]);
            const auto trail = static_cast<unsigned char>(gbk.bytes[1]);
            // Proves the character really lies in the area it is listed under, so the table covers
            // each part of GBK it claims to.
            EXPECT_TRUE(lead >= area.firstLead && lead <= area.lastLead &&
                        trail >= area.firstTrail && trail <= area.lastTrail);
            const std::vector<std::string> found = ReadingsOf(gbk.bytes);
            for (const std::string& reading : entry.readings) {
                // Only asks that each expected reading be present. Extra readings from the table
                // do not fail this test.
                EXPECT_TRUE(std::find(found.begin(), found.end(), reading) != found.end())
                    << reading << " is not among " << testing::PrintToString(found);
            }
        }
    }
}

// Unlike the area test, the found readings must equal the expected ones exactly, so a reading
// given twice or one too many fails.
TEST(PinyinReadingsTest, polyphonicSurnames_haveEveryReading_eachOnce) {
    const KnownReadings cases[] = {
        {"单", {"dan", "shan", "chan"}},
        {"曾", {"ceng", "zeng"}},
        {"解", {"jie", "xie"}},
        {"区", {"qu", "ou"}},
    };
    for (const KnownReadings& c : cases) {
        SCOPED_TRACE(c.character);
        std::vector<std::string> found = ReadingsOf(EncodeGbk(c.character).bytes);
        std::vector<std::string> expected = c.readings;
        // Both lists are sorted so that only the set of readings is compared, not the order
        // ReadingsOfGbk gives them in.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
}

TEST(PinyinReadingsTest, whatIsNoHanzi_hasNoReadings) {
    // Mixes characters that are not Hanzi with byte strings that are not one valid two-byte code:
    // wrong lead or trail bytes, an unused code, one or two ASCII bytes, empty input and two whole
    // characters.
    const std::string cases[] = {
        EncodeGbk("，").bytes,  // punctuation
        EncodeGbk("Ａ").bytes,  // a full-width letter
        EncodeGbk("①").bytes,
        "\xA1\xA1",  // the ideographic space
        "\x81\x7F",  // 0x7F is no trail byte
        "\xFF\xFE",  // nor is 0xFF a lead byte
        "\xA2\x40",  // a code GBK leaves empty
        "a",
        "ab",
        "",
        EncodeGbk("张三").bytes,  // two characters are no character
    };
    for (const std::string& gbk : cases) {
        // The case is shown decoded, so a failure names the text rather than its bytes.
        EXPECT_TRUE(ReadingsOfGbk(gbk).empty()) << DecodeGbk(gbk);
    }
}

}  // namespace
}  // namespace keppora
