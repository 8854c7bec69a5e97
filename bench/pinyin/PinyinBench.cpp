// Sort keys of a large school's address book: 5,000 Chinese names to pinyin.
#include "foundation/QEVPinyin.h"

#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// Builds random Chinese names and times turning each into its pinyin key. The generator has a
// fixed seed, so runs convert the same names and stay comparable, and the names are made before
// the timed loop.
QStringList names(int count)
{
    static const char16_t kSurnames[] = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤";
    static const char16_t kGiven[] = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂英华玉萍红娥玲芬燕彬鹏飞浩宇轩子涵欣怡梓萱一诺佳琪思雨晨阳博文俊熙天佑嘉乐行长略女";
    QRandomGenerator random(20260601);
    QStringList out;
    out.reserve(count);
    // std::size counts the terminating null of the literal; without the -1 a name could contain
    // it.
    const int surnames = int(std::size(kSurnames)) - 1;
    const int given = int(std::size(kGiven)) - 1;
    for (int i = 0; i < count; ++i) {
        QString name(QChar(kSurnames[random.bounded(surnames)]));
        // One or two given characters, so names are two or three characters long.
        const int length = 1 + int(random.bounded(2));
        for (int j = 0; j < length; ++j)
            name += QChar(kGiven[random.bounded(given)]);
        out << name;
    }
    return out;
}

void BM_PinyinSortKeys5000(benchmark::State& state)
{
    const QStringList input = names(5000);
    for (auto _ : state) {
        QStringList keys;
        keys.reserve(input.size());
        for (const QString& name : input)
            keys << QEVPinyin::pinyinWithHanzi(name);
        benchmark::DoNotOptimize(keys);
    }
    // Lets the report give names per second rather than passes.
    state.SetItemsProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_PinyinSortKeys5000)->Unit(benchmark::kMicrosecond);

} // namespace
