/*
 * Looks up the operator's texts by id and hands them out in the chosen language. A lookup finds
 * the Chinese source in a constant table, passes it through the installed translator, fills in
 * what is fixed for the whole program and keeps the result in the newest cache, so a later lookup
 * of that id returns the same string. Installing a translator starts a new cache, which is how
 * later lookups change language. The translator and the caches are shared by all callers without a
 * lock, so calls must not overlap across threads.
 */
#include "base/texts.h"

#include <deque>
#include <map>

namespace kvt {

namespace {

// Ids need not be listed in order, since the map sorts them. An id listed twice would keep its
// first text and silently drop the second. The values are string literals, so the pointers last as
// long as the program.
const std::map<int, const char*>& table()
{
    static const std::map<int, const char*> t = {
        {101, KVT_TR("关于 %1(&A)...")},
        {102, KVT_TR("连接成功")},
        {103, KVT_TR("控制器")},
        {104, KVT_TR("请选择正确的COM端口号!")},
        {105, KVT_TR("写控制器参数完毕！")},
        {106, KVT_TR("请选择维度")},
        {107, KVT_TR("请先打开串口！")},
        {108, KVT_TR("可控制@1-@F任意地址的多个控制器顺序运行！")},
        {109, KVT_TR("可使地址分别为@1、@2的两维控制器组同步运行！")},
        {111, KVT_TR("方案执行完毕!")},
        {112, KVT_TR("请选择正确的设备地址！")},
        {113, KVT_TR("请选择正确的细分数！")},
        {114, KVT_TR("请选择正确的步进因子！")},
        {115, KVT_TR("请选择正确的启动速度！")},
        {116, KVT_TR("请选择正确的默认速度！")},
        {117, KVT_TR("两维同步时，加载的方案数量有错！")},
        {118, KVT_TR("三维同步时，加载的方案数量有错！")},
        {119, KVT_TR("四维同步时，加载的方案数量有错！")},
        {120, KVT_TR("没有方案")},
        {121, KVT_TR("同步运行时，各维指令间隔排放，循环应为1。\n\n整个方案编写完成后，可循环运行，循环可>1。")},
        {122, KVT_TR("二维同步只能使用地址为@1、@2的控制器！")},
        {123, KVT_TR("三维同步只能使用地址为@1、@2、@3的控制器！")},
        {124, KVT_TR("四维同步只能使用地址为@1、@2、@3、@4的控制器！")},
        {126, KVT_TR("方案已清空!")},
        {130, KVT_TR("请先选择控制器地址！")},
        {131, KVT_TR("请选择电动台类型!")},
        {132, KVT_TR("请选择正确的细分数！细分数影响分辨率。")},
        {133, KVT_TR("方案执行完毕!")},
        {134, KVT_TR("该址控制器没有响应，请检查控制器地址和硬件连接!")},
        {135, KVT_TR("扫描完毕！控制器没有打开或者不存在。")},
        {136, KVT_TR("\"方案运行，请稍后读取设置!")},
        {137, KVT_TR("\"请选择电动台的分辨率。\"")},
        {138, KVT_TR("请输入电动台的分辨率。例如0.001。")},
        {140, KVT_TR("可使地址分别为@1、@2、@3的三维控制器组同步运行！")},
        {141, KVT_TR("可使地址分别为@1、@2、@3、@4的四维控制器组同步运行！")},
        {142, KVT_TR("平移台的分辨率是:")},
        {143, KVT_TR("旋转台的分辨率是:")},
        {144, KVT_TR("电动光阑分辨率是:")},
        {145, KVT_TR("升降台的分辨率是:")},
        {146, KVT_TR("超时！")},
        {147, KVT_TR("控制器")},
        {148, KVT_TR("扫描完毕！探测到的控制器地址为：")},
        {149, KVT_TR(" 的控制器指令！")},
        {150, KVT_TR("应该编写地址为 ")},
        {151, KVT_TR("平移台分辨率(mm) = 丝杠导程×步距角÷360÷细分数；\r\n\n旋转台分辨率(deg) = 步距角÷细分数÷传动比。")},
        {153, KVT_TR("正在输出时间脉冲!")},
        {203, KVT_TR("保存后要删除待运行的方案吗？")},
        {205, KVT_TR("请在参数设置中允许脉冲输出！")},
        {206, KVT_TR("保存方案")},
        {207, KVT_TR("要保存的方案有")},
        {208, KVT_TR("条命令，确定保存吗？")},
        {209, KVT_TR("       版本%1\r\n1.选择对应的Com口连接(Connect)\r\n2.用‘扫描’按钮扫描控制器地址\r\n"
              "3.选择对应的控制器地址\r\n4.用‘点动执行’按钮运行移动台\r\n")},
        {210, KVT_TR("5.注意：底座上的插头经10万次以上插拔后，插座上的铜片可能会松动，"
              "如果控制器出现红灯时亮时灭等接触不良现象。请把底座的铜片往中心拨0.5毫米即可(用小螺丝刀)")},
        {300, KVT_TR("请输入要移动到的位置。")},
        {301, KVT_TR("%1的位置未知，要从显示的位置%2移动到%3吗？")},
        {302, KVT_TR("%1已在%2，未发送指令。")},
        {303, KVT_TR("%1已移动到%2。")},
        {304, KVT_TR("%1已移动到%2，不是目标%3：行程只能是整数个脉冲（每个脉冲%4）。")},
        {305, KVT_TR("移动未执行：%1，%2。")},
        {306, KVT_TR("移动%1到目标位置")},
        {400, KVT_TR("扫描图案")},
        {401, KVT_TR("直线")},
        {402, KVT_TR("光栅")},
        {403, KVT_TR("蛇形")},
        {404, KVT_TR("形状:")},
        {405, KVT_TR("地址")},
        {406, KVT_TR("起点")},
        {407, KVT_TR("步距")},
        {408, KVT_TR("点数")},
        {409, KVT_TR("快轴:")},
        {410, KVT_TR("停留(ms):")},
        {411, KVT_TR("遍数:")},
        {412, KVT_TR("共%1个点（上限%2）")},
        {413, KVT_TR("追加到方案末尾")},
        {414, KVT_TR("替换现有方案")},
        {415, KVT_TR("用图案的%1步替换现有的%2步方案吗？")},
        {416, KVT_TR("写入方案")},
        {420, KVT_TR("图案共%1个点，超过上限%2个点。")},
        {421, KVT_TR("光栅和蛇形需要两个不同的地址。")},
        {422, KVT_TR("每个轴需要1..15的地址、至少1个点以及有效的起点和步距。")},
        {423, KVT_TR("遍数至少为1，停留为0..16777215毫秒。")},
        {424, KVT_TR("点数多于1时步距不能为0。")},
        {425, KVT_TR("二维同步只能写地址为@1、@2的光栅或蛇形；直线请用多址顺序。")},
        {426, KVT_TR("二维同步运行时各点之间不停留：请把停留设为0，或选多址顺序。")},
        {427, KVT_TR("图案只能写成多址顺序或二维同步的方案。")},
        {428, KVT_TR("@%1还没有选择电动台类型，不知道它的分辨率。")},
        {429, KVT_TR("速度须为1..19档。")},
        {450, KVT_TR("位置记录文件 %1 无法打开：%2")},
        {451, KVT_TR("位置记录文件 %1 无法写入：%2。位置记录已停止，运行照常继续。")},
        {452, KVT_TR("记录到 %1")},
        {453, KVT_TR("未记录")},
        {454, KVT_TR("CSV 文件 (*.csv)|*.csv||")},
        {350, KVT_TR("位置点")},
        {351, KVT_TR("请输入位置点的名称。")},
        {352, KVT_TR("位置点的名称不能含制表符或换行等控制字符，且不超过%1个字节。")},
        {353, KVT_TR("请至少选择一个地址。")},
        {354, KVT_TR("%1的位置未知，不能记为位置点。请先复位或显示置零。")},
        {355, KVT_TR("位置点“%1”已存在，要替换吗？")},
        {356, KVT_TR("位置点“%1”已替换。")},
        {357, KVT_TR("没有名为“%1”的位置点。")},
        {358, KVT_TR("已有名为“%1”的位置点。")},
        {359, KVT_TR("已在位置点“%1”，无需移动。")},
        {360, KVT_TR("%1记下时的单位是%2，与现在不同，未移动。")},
        {361, KVT_TR("%1没有选择电动台类型，无法计算移动。")},
        {362, KVT_TR("同步方案中，位置点的地址须正好是%1。")},
        {363, KVT_TR("同步方案中，只能在一组的开头（第%1步之前）插入。")},
        {364, KVT_TR("位置点文件第%1行：%2")},
        {365, KVT_TR("不是位置点文件（第一行应为“%1”）")},
        {366, KVT_TR("应为名称，然后是用制表符分开的“@地址=位置”")},
        {367, KVT_TR("无法识别“%1”，应为如“@1=12.5 mm”")},
        {368, KVT_TR("%1出现了两次")},
        {369, KVT_TR("名称“%1”出现了两次")},
        {370, KVT_TR("位置点文件太大（最多%1字节），未导入。")},
        {371, KVT_TR("位置点太多（最多%1个），未保存。")},
        {372, KVT_TR("位置点文件 %1 无法读取：%2")},
        {373, KVT_TR("位置点文件 %1 无法保存：%2")},
        {374, KVT_TR("已导入%1个位置点，其中%2个替换了同名的位置点。")},
        {375, KVT_TR("已导出%1个位置点。")},
        {376, KVT_TR("已记下位置点“%1”。")},
        {377, KVT_TR("%1的位置未知，按记下的位置计算的移动可能不对，仍要前往吗？")},
        {378, KVT_TR("还没有位置点。")},
        {379, KVT_TR("要删除位置点“%1”吗？")},
        {380, KVT_TR("%1：%2")},
        {61712, KVT_TR("请键入一个整数。")},
        {61713, KVT_TR("请键入一个数。")},
        {61714, KVT_TR("“请填入一个在%1和%2之间的整数。”")},
        {61715, KVT_TR("“请填入一个在%1和%2之间的数字。”")},
        {61716, KVT_TR("“请填入不多于%1个的字符。”")},
    };
    return t;
}

// Built on first use, so a text can be asked for even while other globals are still being
// initialized. It starts out empty, which tr() takes as "keep the source".
Translator& translator()
{
    static Translator t;
    return t;
}

// One cache for each translator installed, never freed: a text handed out
// stays valid even after the language changes.
struct Cache {
    std::map<int, std::string> byId;
};

// Only the last element is used for lookups; the earlier ones just keep their strings alive. It
// has to be a deque or another container that leaves its elements in place: a vector could move
// its caches when it grows.
std::deque<Cache>& generations()
{
    // Starts with one cache, because text() calls back() even if no translator was ever installed.
    static std::deque<Cache> g(1);
    return g;
}

}  // namespace

// An empty translator brings the Chinese back. References obtained from text() earlier keep the
// old language, so whoever shows them must ask again.
void setTranslator(Translator t)
{
    translator() = std::move(t);
    // Without a fresh cache, ids already looked up would stay in the previous language. Each call
    // adds one, even for the same translator.
    generations().emplace_back();
}

// Not cached: the translator runs at each call, so a Text constant follows a language change
// without any further step.
std::string tr(const char* source)
{
    return translator() ? translator()(source) : std::string(source);
}

// The reference stays good for the rest of the run: map nodes do not move when others are added,
// and no cache is erased.
const std::string& text(int id)
{
    static const std::string empty;
    auto& c = generations().back().byId;
    if (auto hit = c.find(id); hit != c.end()) return hit->second;
    const auto& t = table();
    auto it = t.find(id);
    // An unknown id is not cached, so the caches hold only ids of the table.
    if (it == t.end()) return empty;
    // Translated before anything is filled in, because the translator has to be given the source
    // exactly as marked, with its %1 still in place.
    std::string s = tr(it->second);
    // The product name and the version are not translated.
    if (id == TxtAboutMenu) s = fill(s, kProductName);
    // The cached string already holds the version, so callers must not fill this text again.
    if (id == TxtHelp1) s = fill(s, KVT_VERSION);
    return c.emplace(id, std::move(s)).first->second;
}

const std::string& wrongStepCountText(RunMode m)
{
    // Indexed by the value of RunMode, so the order must follow the enum: Sync3 is 2 and picks
    // TxtCountSync3. Id 0 is not in the table, which gives Sequential its empty text. The index is
    // not checked, so a new mode needs an entry here.
    static const int ids[] = {0, TxtCountSync2, TxtCountSync3, TxtCountSync4};
    return text(ids[static_cast<int>(m)]);
}

// The ids come out in ascending order, whatever their order in the table's source.
std::vector<int> textIds()
{
    std::vector<int> ids;
    for (const auto& [id, source] : table()) ids.push_back(id);
    return ids;
}

// One pass over the pattern into a new string, so a "%1" inside an inserted piece, such as a file
// name, is not replaced again. For example "第%2次循环的第%1步" with "5" and "2" gives "第2次循环的第5步". Left
// out, a2 is empty and each %2 vanishes.
std::string fill(const std::string& pattern, const std::string& a1, const std::string& a2)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The length check lets a '%' at the very end through as plain text. Only one digit is
        // read, so "%10" would become a1 followed by "0".
        if (pattern[i] == '%' && i + 1 < pattern.size() &&
            (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            out += pattern[i + 1] == '1' ? a1 : a2;
            // Steps over the digit, which would otherwise be copied after the inserted piece.
            ++i;
        } else {
            // Copies byte by byte, which keeps UTF-8 characters whole, as none of their longer
            // sequences contains a '%' byte. "%3" and "%4" also pass through here unchanged.
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace kvt
